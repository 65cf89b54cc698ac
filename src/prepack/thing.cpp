#include "prepack/thing.h"

#include <algorithm>

#include "prepack/multicol.h"

namespace zelvar::prepack::thing {

things merge_text_things(things list) {
  const auto adjacent_texts = [](const thing& a, const thing& b) {
    return std::holds_alternative<thing_alt::text_thing>(a) && std::holds_alternative<thing_alt::text_thing>(b);
  };
  // Most lists have no two texts side by side: they stay as they are.
  if (std::adjacent_find(list.begin(), list.end(), adjacent_texts) == list.end()) return list;
  things out;
  out.reserve(list.size());
  // A run of texts is joined at once, so that a long run costs one copy at
  // most (texts decoded one after another usually need none).
  const auto text_of = [](const thing& t) -> const span_text& { return std::get<thing_alt::text_thing>(t).value; };
  for (std::size_t i = 0; i < list.size();) {
    std::size_t end = i;
    while (end < list.size() && std::holds_alternative<thing_alt::text_thing>(list[end])) ++end;
    if (end == i) {
      out.push_back(std::move(list[i++]));
      continue;
    }
    const auto run = std::span<const thing>(list).subspan(i, end - i);
    out.push_back(thing_alt::text_thing{end - i == 1 ? text_of(list[i]) : joined(run, text_of)});
    i = end;
  }
  return out;
}

std::optional<prepack::span> thing_to_span(const thing& t) {
  // Expansion texts nest only as deep as a content value written in a style
  // sheet, never with the document.
  if (const auto* x = std::get_if<thing_alt::expansion_text_thing>(&t)) {
    if (x->content->empty()) return std::nullopt;
    std::vector<prepack::span> content;
    content.reserve(x->content->size());
    for (const auto& inner : *x->content) {
      auto s = thing_to_span(inner);
      if (!s) return std::nullopt;
      content.push_back(std::move(*s));
    }
    return prepack::span{span_alt::expansion_text_span{x->expansion_text, spans(std::move(content))}};
  }
  return std::visit(
      [](const auto& v) -> std::optional<prepack::span> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, thing_alt::span_thing>) return v.value;
        else if constexpr (std::is_same_v<T, thing_alt::text_thing>) return prepack::span{span_alt::text{v.value}};
        else if constexpr (std::is_same_v<T, thing_alt::glyph_index_thing>)
          return prepack::span{span_alt::glyph_index{v.index}};
        else if constexpr (std::is_same_v<T, thing_alt::inline_block_thing> ||
                           std::is_same_v<T, thing_alt::inline_block_strippable_thing>)
          return prepack::span{span_alt::inline_block{v.block}};
        else
          return std::nullopt;
      },
      static_cast<const thing::variant&>(t));
}

}  // namespace zelvar::prepack::thing

// ---- Grouping ----

#include "base/abort.h"
#include "css/style/derived.h"
#include "prepack/scratch.h"
#include "prepack/tables.h"
#include "prepack/text.h"
#include "prepack/zero_size.h"

namespace zelvar::prepack::thing {

namespace {

using css::box::display_kind;

bool is_flex_container(const css::style::style& s) {
  return s.display.kind == display_kind::flex || s.display.kind == display_kind::inline_flex;
}

bool is_positioned(const thing& t) {
  const auto* b = std::get_if<thing_alt::block_thing>(&t);
  if (b == nullptr) return false;
  const auto& pos = b->block->block_style->position;
  return std::holds_alternative<css::box::position_absolute>(pos) ||
         std::holds_alternative<css::box::position_fixed>(pos);
}

// Whether thing_to_span gives a span for the thing, without making it.
bool becomes_span(const thing& t) {
  if (const auto* x = std::get_if<thing_alt::expansion_text_thing>(&t))
    return !x->content->empty() && std::all_of(x->content->begin(), x->content->end(), becomes_span);
  return std::holds_alternative<thing_alt::span_thing>(t) || std::holds_alternative<thing_alt::text_thing>(t) ||
         std::holds_alternative<thing_alt::glyph_index_thing>(t) ||
         std::holds_alternative<thing_alt::inline_block_thing>(t) ||
         std::holds_alternative<thing_alt::inline_block_strippable_thing>(t);
}

// thing_to_span of a thing the caller gives up, put at the end of `run`:
// text and spans are moved there, not copied, and made in their place.
void take_span_into(thing& t, std::vector<span>& run) {
  if (auto* x = std::get_if<thing_alt::text_thing>(&t))
    run.emplace_back(std::in_place_type<span_alt::text>, span_alt::text{std::move(x->value)});
  else if (auto* s = std::get_if<thing_alt::span_thing>(&t))
    run.push_back(std::move(s->value));
  else
    run.push_back(*thing_to_span(t));
}

// The inline things from `i` on (and positioned boxes as out-of-flow spans
// when asked), and the index after them. With `owned` (the same list, given
// up by the caller) the things taken are moved out of it.
std::size_t take_inline_into(const things& list, std::size_t i, bool with_positioned, things* owned,
                             std::vector<span>& run) {
  run.reserve(list.size() - i);
  for (; i < list.size(); ++i) {
    if (owned != nullptr && becomes_span(list[i])) {
      take_span_into((*owned)[i], run);
    } else if (auto s = owned != nullptr ? std::nullopt : thing_to_span(list[i])) {
      run.push_back(std::move(*s));
    } else if (with_positioned && is_positioned(list[i])) {
      run.push_back(span{span_alt::outflow_block{std::get<thing_alt::block_thing>(list[i]).block}});
    } else {
      break;
    }
  }
  return i;
}

std::pair<std::vector<span>, std::size_t> take_inline(const things& list, std::size_t i, bool with_positioned,
                                                      things* owned = nullptr) {
  std::vector<span> run;
  i = take_inline_into(list, i, with_positioned, owned, run);
  return {std::move(run), i};
}

// With `owned` (the same list, given up by the caller) the things of the
// paragraph are moved out of it, unless a positioned box follows them and
// they may be taken a second time.
std::pair<std::optional<para>, std::size_t> leading_paragraph_at(const log::log& g, const resource::loader::loader& l,
                                                                 const css::style::style_ptr& style,
                                                                 const things& list, std::size_t i,
                                                                 things* owned = nullptr) {
  if (owned != nullptr) {
    std::size_t plain_end = i;
    while (plain_end < list.size() && becomes_span(list[plain_end])) ++plain_end;
    if (plain_end < list.size() && is_positioned(list[plain_end])) owned = nullptr;
  }
  // The run is the walk's own, made for text_to_spans, which may take its
  // spans: it lives in the thread's list.
  scratch_vector<span, 256> run;
  std::size_t end = take_inline_into(list, i, false, owned, *run);
  if (run->empty()) return {std::nullopt, i};
  spans processed = text::text_to_spans_given(l, g, style, *run);
  const bool flex = is_flex_container(*style);
  if (zero_size::all_zero_size(flex, *processed)) return {std::nullopt, end};
  // Positioned boxes met in running text travel with it, so that they keep
  // their place in the text; outside flex containers only.
  if (!flex && end < list.size() && is_positioned(list[end])) {
    run->clear();
    end = take_inline_into(list, i, true, nullptr, *run);
    processed = text::text_to_spans_given(l, g, style, *run);
  }
  return {para{std::move(processed)}, end};
}


// The container's style with no text-indent: later anonymous paragraphs do
// not start the container's first line.
css::style::style_ptr without_text_indent(const css::style::style_ptr& s) {
  const css::text::text_indent zero = css::text::indent{css::text::indent_length{0}};
  if (s->text->text_indent == zero) return s;
  auto t = std::make_shared<css::text::text_props>(*s->text);
  t->text_indent = zero;
  auto copy = std::make_shared<css::style::style>(*s);
  copy->text = std::shared_ptr<const css::text::text_props>(std::move(t));
  return css::style::compute_vals::canonical_style(std::move(copy));
}

}  // namespace

css::style::style_ptr anonymous_para_style(const css::style::style_ptr& container) {
  css::style::style_ptr s = container;
  if (is_flex_container(*s) && css::style::text_overflow(*s) == css::box::text_overflow::ellipsis)
    s = css::style::set_text_overflow(s, css::box::text_overflow::clip);
  return css::style::anonymous_box_style_keep_text_overflow(s);
}

std::pair<std::optional<prepack::para>, things> leading_paragraph(const log::log& g, const resource::loader::loader& l,
                                                                  const css::style::style_ptr& style,
                                                                  const things& list) {
  auto [p, end] = leading_paragraph_at(g, l, style, list, 0);
  return {std::move(p), things(list.begin() + static_cast<std::ptrdiff_t>(end), list.end())};
}

namespace {

// things_to_blocks, with the leading paragraph at index 0 already made by
// the caller (its things may have been moved out of the list).
using leading_result = std::pair<std::optional<para>, std::size_t>;
std::vector<prepack::block> blocks_of_things(const log::log& g, const resource::loader::loader& l, bool first,
                                             const css::style::style_ptr& style, const things& list,
                                             std::optional<leading_result> leading) {
  // The list is copied only when an expansion text gives way to its things.
  things edited;
  const things* current = &list;
  std::vector<prepack::block> out;
  // Each block thing gives one block, each run of other things at most
  // one: a body of thousands of blocks is allocated once, not grown.
  {
    std::size_t bound = 0;
    bool in_run = false;
    for (const thing& t : list) {
      const bool is_block = std::holds_alternative<thing_alt::block_thing>(t);
      bound += is_block || !in_run;
      in_run = !is_block;
    }
    out.reserve(bound);
  }
  css::style::style_ptr first_style, later_style;
  std::size_t i = 0;
  while (i < current->size()) {
    const things& work = *current;
    const thing& t = work[i];
    if (const auto* b = std::get_if<thing_alt::block_thing>(&t)) {
      out.push_back(*b->block);
      ++i;
      continue;
    }
    if (is_table_part(t)) {
      // Loose table parts and the parts that follow them (white space
      // between them aside) form one anonymous table.
      table_run run = take_table_parts(std::span<const thing>(work).subspan(i + 1));
      things parts;
      parts.reserve(run.parts.size() + 1);
      parts.push_back(t);
      parts.insert(parts.end(), std::make_move_iterator(run.parts.begin()), std::make_move_iterator(run.parts.end()));
      out.push_back(anonymous_table_block(g, l, style, parts));
      i += 1 + run.used;
      continue;
    }
    if (const auto* x = std::get_if<thing_alt::expansion_text_thing>(&t); x != nullptr && !thing_to_span(t)) {
      // Neither inline nor a block: an empty one is dropped, any other gives
      // way to its things, so grouping always moves on.
      things inner = *x->content;
      if (current != &edited) {
        edited = list;
        current = &edited;
      }
      edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(i));
      edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(i), inner.begin(), inner.end());
      continue;
    }
    auto [p, end] = i == 0 && leading && current == &list ? std::move(*leading)
                                                          : leading_paragraph_at(g, l, style, work, i);
    if (p) {
      const bool keeps_indent = first && out.empty();
      css::style::style_ptr& ps = keeps_indent ? first_style : later_style;
      if (!ps) ps = anonymous_para_style(keeps_indent ? style : without_text_indent(style));
      out.push_back(prepack::block{bcontent_alt::para{shared<prepack::para>(std::move(*p))}, ps,
                                   element_origin_alt::para_anonymous{}, element_type_alt::original{}, {},
                                   block_size_info::no_info{}});
    }
    i = end > i ? end : i + 1;
  }
  return out;
}

}  // namespace

std::vector<prepack::block> things_to_blocks(const log::log& g, const resource::loader::loader& l, bool first,
                                             const css::style::style_ptr& style, const things& list) {
  return blocks_of_things(g, l, first, style, list, std::nullopt);
}

bcontent container_content(const log::log& g, const resource::loader::loader& l, const css::style::style_ptr& style,
                           things list) {
  // The leading paragraph is made once: it is the whole content, or the
  // first of the blocks.
  leading_result leading = leading_paragraph_at(g, l, style, list, 0, &list);
  if (leading.first && leading.second == list.size())
    return bcontent_alt::para{shared<prepack::para>(std::move(*leading.first))};
  return bcontent_alt::blocks{blocks(blocks_of_things(g, l, true, style, list, std::move(leading))), {}};
}

prepack::block container_block_of(bcontent content, const css::style::style_ptr& style, const element_origin& origin,
                                  const element_type& type, const list_of<bg>& bgs) {
  return wrap_multicol(
      prepack::block{std::move(content), style, origin, type, shared_layers(bgs), block_size_info::no_info{}});
}

prepack::block container_block(const log::log& g, const resource::loader::loader& l,
                               const css::style::style_ptr& style, const element_origin& origin,
                               const element_type& type, const list_of<bg>& bgs, things list) {
  return container_block_of(container_content(g, l, style, std::move(list)), style, origin, type, bgs);
}

std::optional<std::vector<span>> take_all_spans(things& list) {
  if (!std::all_of(list.begin(), list.end(), becomes_span)) return std::nullopt;
  std::vector<span> run;
  run.reserve(list.size());
  for (thing& t : list) take_span_into(t, run);
  return run;
}

std::pair<spans_blocks, std::vector<spans_blocks>> inline_runs(const log::log& g, const resource::loader::loader& l,
                                                              const css::style::style_ptr& style, things list) {
  // Inline content alone, the usual case, is one run.
  if (auto only = take_all_spans(list)) return {spans_blocks_alt::spans{std::move(*only)}, {}};
  std::size_t j = 0;
  while (j + 1 < list.size() && is_positioned(list[j])) ++j;
  bool want_spans = becomes_span(list[j]);
  // Most inline elements hold one run: it goes straight into `first`, and
  // the list of later runs stays unallocated.
  std::optional<spans_blocks> first;
  std::vector<spans_blocks> rest;
  const auto put = [&](spans_blocks run) {
    if (!first) first = std::move(run);
    else rest.push_back(std::move(run));
  };
  std::size_t i = 0;
  while (i < list.size()) {
    if (want_spans) {
      auto [run, end] = take_inline(list, i, true, &list);
      if (end > i) put(spans_blocks_alt::spans{std::move(run)});
      i = end;
    } else {
      std::size_t end = i;
      while (end < list.size() && (end == i || !becomes_span(list[end]))) ++end;
      const things part(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(end));
      put(spans_blocks_alt::blocks{things_to_blocks(g, l, true, style, part)});
      i = end;
    }
    want_spans = !want_spans;
  }
  if (!first) return {spans_blocks_alt::spans{}, {}};
  return {std::move(*first), std::move(rest)};
}

}  // namespace zelvar::prepack::thing
