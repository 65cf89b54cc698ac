/*
 * Walks down the first children of a block or span to the paragraph or text where the
 * pseudo-elements apply, changes that leaf, then rebuilds the levels above it from the inside out.
 * fixup_blocks leads through fixup_block to the paragraph, whose spans go through fixup_spans and
 * fixup_span to split_first_letter. Inputs are left as they were: each changed level is a copy,
 * and the siblings after the first are carried over in order.
 */
#include "prepack/element_fixup.h"

#include "css/style/queries.h"
#include "unicode/unicode_category.h"

namespace zelvar::prepack::element_fixup {

namespace {

using unicode_category::general_category;

bool opening_run_punctuation(general_category g) {
  return g == general_category::category_ps || g == general_category::category_pe ||
         g == general_category::category_pi || g == general_category::category_pf ||
         g == general_category::category_po;
}

// A block without a style counts as out of flow, so it stops the search.
bool in_flow(const block& b) { return b.block_style && css::style::queries::is_in_flow(*b.block_style); }

element_decls with_pair_in_front(const dom::element_ref& e, const pdecls_value& decls, const element_decls& list) {
  element_decls out;
  out.reserve(list.size() + 1);
  out.emplace_back(element_key{e}, decls);
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

// The spans of a wrapper (a nested span or an expansion text), or none.
const std::vector<span>* wrapped_spans(const span& s) {
  if (const auto* n = std::get_if<nested_span>(&s)) return &*n->span_content;
  if (const auto* x = std::get_if<span_alt::expansion_text_span>(&s)) return &*x->expansion_text_content;
  return nullptr;
}

// Copies the wrapper with new content, keeping its other fields. The wrapper must be one of the
// two kinds wrapped_spans accepts, since std::get throws on any other.
span rewrap(const span& wrapper, std::vector<span> content) {
  if (const auto* n = std::get_if<nested_span>(&wrapper)) {
    nested_span out = *n;
    out.span_content = spans(std::move(content));
    return out;
  }
  span_alt::expansion_text_span out = std::get<span_alt::expansion_text_span>(wrapper);
  out.expansion_text_content = spans(std::move(content));
  return out;
}

// The spans that replace one span that is no wrapper.
std::vector<span> fixup_leaf_span(const dom::element_ref& e, const pdecls_value& decls, const span& s) {
  if (const auto* t = std::get_if<span_alt::text>(&s)) {
    auto split = split_first_letter(t->value.buf());
    if (!split) return {s};
    std::vector<span> out{span_alt::first_letter{{{element_key{e}, decls}}, std::move(split->first)}};
    // An empty remainder is dropped, so a text of just one letter becomes a single first_letter
    // span.
    if (!textbuf::to_list(split->second).empty()) out.push_back(span_alt::text{std::move(split->second)});
    return out;
  }
  if (const auto* t = std::get_if<span_alt::text_with_hyphen>(&s)) {
    auto split = split_first_letter(t->text.buf());
    if (!split) return {s};
    std::vector<span> out{span_alt::first_letter{{{element_key{e}, decls}}, std::move(split->first)}};
    if (!textbuf::to_list(split->second).empty()) out.push_back(span_alt::text_with_hyphen{std::move(split->second), t->type});
    return out;
  }
  // The letter was already cut for an inner element. Only this element's pair is added, and the
  // text is not split again.
  if (const auto* f = std::get_if<span_alt::first_letter>(&s))
    return {span_alt::first_letter{with_pair_in_front(e, decls, f->decls), f->text}};
  return {s};
}

// The paragraph of a block with its first line marked and its first letter
// cut, as asked.
block fixup_para(const dom::element_ref& e, const std::optional<pdecls_value>& first_line,
                 const std::optional<pdecls_value>& first_letter, const block& b) {
  // Works on a copy, because the paragraph is held through a shared pointer that other blocks may
  // also hold.
  para p = *std::get<bcontent_alt::para>(b.block_content).value;
  if (first_letter) p.para_spans = spans(fixup_spans(e, *first_letter, *p.para_spans));
  if (first_line) p.first_line_style = with_pair_in_front(e, *first_line, p.first_line_style.value_or(element_decls{}));
  block out = b;
  out.block_content = bcontent_alt::para{shared<para>(std::move(p))};
  return out;
}

}  // namespace

// For "(A) b" the first loop skips the bracket, A is taken as the letter, and the closing bracket
// joins it, giving "(A)" and " b". A text of punctuation alone gives nothing, and so does one
// where a dash or connector comes before the letter.
std::optional<std::pair<textbuf::textbuf, textbuf::textbuf>> split_first_letter(const textbuf::textbuf& text) {
  const auto& cps = textbuf::to_list(text);
  std::size_t i = 0;
  while (i < cps.size() && opening_run_punctuation(unicode_category::char_category(cps[i]))) ++i;
  if (i == cps.size()) return std::nullopt;
  const general_category g = unicode_category::char_category(cps[i]);
  if (g == general_category::category_pc || g == general_category::category_pd) return std::nullopt;
  std::size_t end = i + 1;
  while (end < cps.size() && unicode_category::is_punctuation(cps[end])) ++end;
  return std::pair{textbuf::from_list({cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(end)}),
                   textbuf::from_list({cps.begin() + static_cast<std::ptrdiff_t>(end), cps.end()})};
}

std::vector<span> fixup_span(const dom::element_ref& e, const pdecls_value& decls, const span& s) {
  // The chain of wrappers down to the first span that is none.
  std::vector<const span*> chain{&s};
  while (const auto* inner = wrapped_spans(*chain.back())) {
    // An empty wrapper has no first span to go down to; it ends the chain and is put back
    // unchanged.
    if (inner->empty()) break;
    chain.push_back(&inner->front());
  }
  std::vector<span> replaced;
  if (wrapped_spans(*chain.back())) {
    replaced = {*chain.back()};  // a wrapper with nothing inside
  } else {
    replaced = fixup_leaf_span(e, decls, *chain.back());
  }
  // Runs from the innermost wrapper out to s, adding the siblings after the first at each level
  // and wrapping the result again. With "Ab" inside a span that is itself followed by "c" in an
  // outer span, the inner one becomes [A, b] and the outer one [[A, b], c]. A bare text has a
  // chain of one, so the loop is skipped and two spans may come back, which is why the result is a
  // vector.
  for (std::size_t level = chain.size() - 1; level-- > 0;) {
    const std::vector<span>& content = *wrapped_spans(*chain[level]);
    replaced.insert(replaced.end(), content.begin() + 1, content.end());
    replaced = {rewrap(*chain[level], std::move(replaced))};
  }
  return replaced;
}

std::vector<span> fixup_spans(const dom::element_ref& e, const pdecls_value& decls, std::vector<span> list) {
  if (list.empty()) return list;
  std::vector<span> out = fixup_span(e, decls, list.front());
  out.insert(out.end(), std::make_move_iterator(list.begin() + 1), std::make_move_iterator(list.end()));
  return out;
}

// Tests the flow of the children it goes down to, but not of b itself; fixup_blocks makes that
// test before calling.
block fixup_block(const dom::element_ref& e, const std::optional<pdecls_value>& first_line,
                  const std::optional<pdecls_value>& first_letter, block b) {
  // The chain of blocks contents, each level's first child in flow.
  std::vector<const block*> chain{&b};
  for (;;) {
    const auto* c = std::get_if<bcontent_alt::blocks>(&chain.back()->block_content);
    if (!c || c->content.empty() || !in_flow(c->content.front())) break;
    chain.push_back(&c->content.front());
  }
  // The chain ended at something other than a paragraph, so nothing is marked at all, not even
  // partly.
  if (!std::holds_alternative<bcontent_alt::para>(chain.back()->block_content)) return b;
  block replaced = fixup_para(e, first_line, first_letter, *chain.back());
  for (std::size_t level = chain.size() - 1; level-- > 0;) {
    const auto& c = std::get<bcontent_alt::blocks>(chain[level]->block_content);
    std::vector<block> children = c.content.to_vector();
    children.front() = std::move(replaced);
    // Copies the whole level to keep its style and origin, then replaces just its content. The
    // chain points into b, so b must not be moved from before this loop ends.
    replaced = *chain[level];
    replaced.block_content = bcontent_alt::blocks{blocks(std::move(children)), c.column_id};
  }
  return replaced;
}

std::vector<block> fixup_blocks(const dom::element_ref& e, const std::optional<pdecls_value>& first_line,
                                const std::optional<pdecls_value>& first_letter, std::vector<block> list) {
  if (list.empty() || !in_flow(list.front())) return list;
  list.front() = fixup_block(e, first_line, first_letter, std::move(list.front()));
  return list;
}

}  // namespace zelvar::prepack::element_fixup
