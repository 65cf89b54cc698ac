#include "pack/furniture/footnote_numbers.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "css/props/counter_styles.h"
#include "pack/knuth/item_list.h"
#include "pack/knuth/knuth.h"
#include "pack/paginator/eval_text.h"

namespace zelvar::pack {
namespace {

using namespace prepack;

// One walk over content. With `drop_nested` the footnotes called inside
// are taken out (their calls stay, numbered) and each takes the next
// number; without it the number stays and footnotes are kept as they are.
struct numbering {
  std::int64_t n = 0;
  bool drop_nested = false;

  textbuf::textbuf formatted(const css::counter_styles::counter_style& style) const {
    return textbuf::from_list(css::counter_styles::format_counter(style, n));
  }

  const counter_content_alt::footnote_counter* footnote_counter_of(const prepack::gen_content& g) const {
    const auto* c = std::get_if<gen_content_alt::counter>(&g);
    return c ? std::get_if<counter_content_alt::footnote_counter>(&c->content.get()) : nullptr;
  }

  text_thing thing(const text_thing& t) const { return resolve_footnote_counter_thing(n, t); }
  text_things things(const text_things& list) const {
    text_things out;
    out.reserve(list.size());
    for (const text_thing& t : list) out.push_back(thing(t));
    return out;
  }
  prepack::script_func script(const prepack::script_func& f) const { return resolve_footnote_counter_script(n, f); }

  // A footnote taken out counts as its call counted it when it was queued,
  // a reset of the counter on the footnote included.
  void count_footnote(const style_ref& style) {
    if (style.ptr())
      for (const auto& [name, value] : css::style::counter_reset(*style))
        if (name == "footnote") n = value;
    ++n;
  }

  // None: the span goes.
  std::optional<prepack::span> span(const prepack::span& s) {
    return std::visit(
        [&](const auto& alt) -> std::optional<prepack::span> {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, nested_span>) {
            T out = alt;
            out.span_content = spans(alt.span_content);
            return prepack::span(std::move(out));
          } else if constexpr (std::is_same_v<T, span_alt::expansion_text_span>) {
            T out = alt;
            out.expansion_text = things(alt.expansion_text);
            out.expansion_text_content = spans(alt.expansion_text_content);
            return prepack::span(std::move(out));
          } else if constexpr (std::is_same_v<T, span_alt::inline_block> || std::is_same_v<T, span_alt::outflow_block>) {
            return prepack::span(T{shared<prepack::block>(this->block(*alt.block))});
          } else if constexpr (std::is_same_v<T, span_alt::footnote>) {
            if (!drop_nested) return prepack::span(alt);
            count_footnote(alt.footnote_style);
            if (!alt.call) return std::nullopt;
            return update_span_counters(n, **alt.call);
          } else if constexpr (std::is_same_v<T, span_alt::gen_content>) {
            if (const auto* f = footnote_counter_of(alt.value)) return prepack::span(span_alt::text{formatted(f->style)});
            return prepack::span(alt);
          } else if constexpr (std::is_same_v<T, span_alt::script_func>) {
            return prepack::span(span_alt::script_func{script(alt.value)});
          } else {
            return prepack::span(alt);
          }
        },
        static_cast<const prepack::span::variant&>(s));
  }
  // Whether the walk, keeping the number, gives back an equal span: only a
  // footnote counter, a script, an expansion's text or a block inside reads
  // the number, directly or in what the span holds.
  bool keeps(const prepack::span& s) const {
    if (const auto* n = std::get_if<nested_span>(&s)) {
      for (const prepack::span& c : *n->span_content)
        if (!keeps(c)) return false;
      return true;
    }
    if (const auto* g = std::get_if<span_alt::gen_content>(&s)) return footnote_counter_of(g->value) == nullptr;
    return !std::holds_alternative<span_alt::expansion_text_span>(s) &&
           !std::holds_alternative<span_alt::inline_block>(s) && !std::holds_alternative<span_alt::outflow_block>(s) &&
           !std::holds_alternative<span_alt::script_func>(s);
  }
  // Made at the list's length: a dropped call leaves at most one slot spare.
  // A list that keeping the number leaves equal is shared as it is.
  prepack::spans spans(const prepack::spans& list) {
    if (!drop_nested && std::all_of(list->begin(), list->end(), [&](const prepack::span& s) { return keeps(s); }))
      return list;
    std::vector<prepack::span> out;
    out.reserve(list->size());
    for (const prepack::span& s : *list)
      if (auto k = span(s)) out.push_back(std::move(*k));
    return prepack::spans(std::move(out));
  }

  prepack::blocks blocks(const prepack::block_list& list) {
    std::vector<prepack::block> out;
    out.reserve(list.size());
    for (const prepack::block& b : list) out.push_back(block(b));
    return prepack::blocks(std::move(out));
  }
  // A group's rows or a computed table's body rows.
  template <class List>
  prepack::rows rows(const List& list) {
    std::vector<prepack::row> out;
    for (const prepack::row& r : *list) {
      prepack::row nr = r;
      std::vector<prepack::cell> cs;
      for (const prepack::cell& c : *r.row_content) {
        if (const auto* real = std::get_if<cell_alt::cell>(&c)) {
          cell0 c0 = *real->value;
          c0.cell_content.first = blocks(c0.cell_content.first);
          cs.push_back(cell_alt::cell{shared<cell0>(std::move(c0))});
        } else {
          cs.push_back(c);
        }
      }
      nr.row_content = prepack::cells(std::move(cs));
      out.push_back(std::move(nr));
    }
    return prepack::rows(std::move(out));
  }
  prepack::rowgroup rowgroup(const prepack::rowgroup& g) {
    prepack::rowgroup out = g;
    out.rowgroup_content = rows(g.rowgroup_content);
    return out;
  }

  prepack::bcontent content(const prepack::bcontent& c) {
    return std::visit(
        [&](const auto& alt) -> prepack::bcontent {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, bcontent_alt::blocks>) {
            return T{blocks(alt.content), alt.column_id};
          } else if constexpr (std::is_same_v<T, bcontent_alt::flex_row> || std::is_same_v<T, bcontent_alt::flex_col> ||
                               std::is_same_v<T, bcontent_alt::flex_rows>) {
            return T{blocks(alt.items)};
          } else if constexpr (std::is_same_v<T, bcontent_alt::para>) {
            prepack::para p = *alt.value;
            p.para_spans = spans(p.para_spans);
            return T{shared<prepack::para>(std::move(p))};
          } else if constexpr (std::is_same_v<T, bcontent_alt::list_item>) {
            prepack::list_item li = *alt.value;
            li.content = blocks(li.content);
            // A footnote's marker sits outside its body and shows the number too.
            if (auto* out = std::get_if<marker_alt::outside>(&li.marker); out && out->block)
              out->block = shared<prepack::block>(block(**out->block));
            return T{shared<prepack::list_item>(std::move(li))};
          } else if constexpr (std::is_same_v<T, bcontent_alt::table_anony_box>) {
            prepack::table_anony_box t = *alt.value;
            t.caption_tops = blocks(t.caption_tops);
            if (t.table.header) t.table.header = rowgroup(*t.table.header);
            std::vector<prepack::rowgroup> body;
            for (const prepack::rowgroup& g : *t.table.body) body.push_back(rowgroup(g));
            t.table.body = rowgroups(std::move(body));
            if (t.table.footer) t.table.footer = rowgroup(*t.table.footer);
            t.caption_bottoms = blocks(t.caption_bottoms);
            return T{shared<prepack::table_anony_box>(std::move(t))};
          } else if constexpr (std::is_same_v<T, bcontent_alt::computed_table_anony_box>) {
            T out = alt;
            out.caption_tops = blocks(alt.caption_tops);
            out.table_blocks = blocks(alt.table_blocks);
            out.caption_bottoms = blocks(alt.caption_bottoms);
            return out;
          } else if constexpr (std::is_same_v<T, bcontent_alt::computed_table>) {
            computed_table t = *alt.value;
            t.computed_header = rows(t.computed_header);
            t.computed_body = rows(t.computed_body);
            t.computed_footer = rows(t.computed_footer);
            return T{shared<computed_table>(std::move(t))};
          } else {
            // Images, drawings, form controls and layout's own flex records
            // hold no text of their own.
            return alt;
          }
        },
        static_cast<const prepack::bcontent::variant&>(c));
  }
  prepack::block block(const prepack::block& b) {
    if (!drop_nested) {
      std::optional<prepack::bcontent> c = changed(b.block_content);
      if (!c) return b;
      prepack::block out = b;
      out.block_content = std::move(*c);
      return out;
    }
    prepack::block out = b;
    out.block_content = content(b.block_content);
    return out;
  }

  // Keeping the number, the content made anew, or none where it comes out
  // equal: a footnote's body mostly reads no number but in its marker, and
  // a copy of all the rest made every numbering cost more than the rest of
  // the numbering, and the packing found nothing it had kept for it.
  std::optional<prepack::bcontent> changed(const prepack::bcontent& c) {
    if (const auto* p = std::get_if<bcontent_alt::para>(&c)) {
      prepack::spans s = spans(p->value->para_spans);
      if (s.same(p->value->para_spans)) return std::nullopt;
      prepack::para np = *p->value;
      np.para_spans = std::move(s);
      return bcontent_alt::para{shared<prepack::para>(std::move(np))};
    }
    if (const auto* b = std::get_if<bcontent_alt::blocks>(&c)) {
      std::optional<prepack::blocks> l = changed_blocks(b->content);
      if (!l) return std::nullopt;
      return bcontent_alt::blocks{std::move(*l), b->column_id};
    }
    if (const auto* i = std::get_if<bcontent_alt::list_item>(&c)) {
      std::optional<prepack::blocks> l = changed_blocks(i->value->content);
      const auto* m = std::get_if<marker_alt::outside>(&i->value->marker);
      std::optional<prepack::bcontent> mc = m && m->block ? changed((*m->block)->block_content) : std::nullopt;
      if (!l && !mc) return std::nullopt;
      prepack::list_item li = *i->value;
      if (l) li.content = std::move(*l);
      // A footnote's marker sits outside its body and shows the number too.
      if (mc) {
        prepack::block nm = **m->block;
        nm.block_content = std::move(*mc);
        std::get<marker_alt::outside>(li.marker).block = shared<prepack::block>(std::move(nm));
      }
      return bcontent_alt::list_item{shared<prepack::list_item>(std::move(li))};
    }
    return content(c);
  }
  // The blocks made anew, or none where all come out equal.
  std::optional<prepack::blocks> changed_blocks(const prepack::block_list& list) {
    std::vector<std::optional<prepack::bcontent>> made;
    made.reserve(list.size());
    bool any = false;
    for (const prepack::block& b : list) {
      made.push_back(changed(b.block_content));
      any = any || made.back().has_value();
    }
    if (!any) return std::nullopt;
    std::vector<prepack::block> out;
    out.reserve(list.size());
    std::size_t i = 0;
    for (const prepack::block& b : list) {
      out.push_back(b);
      if (made[i]) out.back().block_content = std::move(*made[i]);
      ++i;
    }
    return prepack::blocks(std::move(out));
  }

  // The rest of a split paragraph as items: footnote calls' footnotes go,
  // numbered counters show their footnote's number. A counter left as one
  // would be evaluated again against the page's counter when the rest is
  // packed, which has gone past that number by then: it becomes its text.
  knuth_list items(const knuth_items& list) {
    knuth_list out;
    for (const knuth::knuth& k : list) {
      if (const auto* f = std::get_if<knuth::knuth_alt::footnote>(&k)) {
        count_footnote(f->style);
        continue;
      }
      if (const auto* b = std::get_if<knuth::knuth_alt::box>(&k)) {
        if (const auto* c = std::get_if<knuth::box_alt::counter>(&b->b)) {
          const auto* f = c->content.ptr() ? std::get_if<counter_content_alt::footnote_counter>(c->content.ptr().get())
                                           : nullptr;
          if (f) {
            const auto digits = css::counter_styles::format_counter(f->style, n);
            out.push_back(knuth::knuth_alt::box{
                knuth::box_alt::non_word{c->t, knuth::shared_text(std::u32string(digits.begin(), digits.end()))}});
            continue;
          }
        }
        if (const auto* ib = std::get_if<knuth::box_alt::inline_block>(&b->b)) {
          knuth::box_alt::inline_block nb = *ib;
          nb.block = shared<prepack::block>(block(*ib->block));
          out.push_back(knuth::knuth_alt::box{nb});
          continue;
        }
        if (const auto* ob = std::get_if<knuth::box_alt::outflow_block>(&b->b)) {
          knuth::box_alt::outflow_block nb = *ob;
          nb.block = shared<prepack::block>(block(*ob->block));
          out.push_back(knuth::knuth_alt::box{nb});
          continue;
        }
      }
      out.push_back(k);
    }
    return out;
  }
  opaque<knuth_items> items(const opaque<knuth_items>& list) {
    return opaque<knuth_items>::make(std::make_shared<const knuth_items>(knuth::from_vector(items(*list.ptr()))));
  }

  prepack::block leftover(const prepack::block& b) {
    const auto* p = std::get_if<bcontent_alt::para>(&b.block_content);
    const auto missing = [] { abort::abort("remove_nested_footnotes_para_content: missing knuths"); };
    if (!p) missing();
    prepack::para para = *p->value;
    if (auto* k = std::get_if<para_content_alt::knuths>(&para.para_content); k && k->knuth_para1) {
      k->knuth_para1 = items(k->knuth_para1);
    } else if (auto* l = std::get_if<para_content_alt::knuth_lines>(&para.para_content); l && l->knuth_para2) {
      l->knuth_para2 = items(l->knuth_para2);
    } else {
      missing();
    }
    prepack::block out = b;
    out.block_content = bcontent_alt::para{shared<prepack::para>(std::move(para))};
    return out;
  }
};

}  // namespace

prepack::span update_span_counters(std::int64_t n, const prepack::span& s) {
  numbering walk{n, false};
  return *walk.span(s);
}

prepack::text_thing update_text_thing_counters(std::int64_t n, const prepack::text_thing& t) {
  numbering walk{n, false};
  return walk.thing(t);
}

}  // namespace zelvar::pack

namespace zelvar::pack::footnotes {

namespace {

// Bodies numbered lately, each with its number and style. The breaker
// numbers a paragraph's footnote calls as it weighs the lines, and the
// lines it chose number them again as they are set, with the same numbers;
// numbering rebuilds the whole body, and the same body numbered the same
// gives the same record. An entry holds the body's record and the style,
// whose addresses then name no other; past the bound the list starts over.
// It empties with the canonical tables at the end of the job.
struct numbered_bodies final : canon::table_base {
  struct entry {
    prepack::footnote_body body;
    css::style::style_ptr style;
    std::int64_t n = 0;
    footnote_thing record;
  };
  static constexpr std::size_t bound = 32;
  std::vector<entry> entries;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<numbered_bodies>(*this); }
};

bool same_body(const prepack::footnote_body& a, const prepack::footnote_body& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<prepack::footnote_body_alt::block_footnote>(&a))
    return x->block.same(std::get<prepack::footnote_body_alt::block_footnote>(b).block);
  return std::get<prepack::footnote_body_alt::inline_footnote>(a).span.same(
      std::get<prepack::footnote_body_alt::inline_footnote>(b).span);
}

footnote_thing numbered_anew(std::int64_t n, const prepack::footnote_body& body, const style_ref& style) {
  numbering walk{n, false};
  if (const auto* b = std::get_if<prepack::footnote_body_alt::block_footnote>(&body))
    return footnote_thing_alt::block_footnote{shared<prepack::block>(walk.block(*b->block))};
  const auto& span = *std::get<prepack::footnote_body_alt::inline_footnote>(body).span;
  return footnote_thing_alt::inline_footnote{
      list_of<inline_footnote>({inline_footnote(inline_footnote_alt::span{shared<prepack::span>(*walk.span(span)), style})})};
}

}  // namespace

footnote_thing number_footnote(std::int64_t n, const prepack::footnote_body& body, const style_ref& style) {
  numbered_bodies& m = canon::side_table<numbered_bodies>();
  for (const numbered_bodies::entry& e : m.entries)
    if (e.n == n && e.style == style.ptr() && same_body(e.body, body)) return e.record;
  if (m.entries.size() >= numbered_bodies::bound) m.entries.clear();
  return m.entries.emplace_back(numbered_bodies::entry{body, style.ptr(), n, numbered_anew(n, body, style)}).record;
}

std::pair<std::vector<inline_footnote>, std::int64_t> remove_nested_footnotes(const std::vector<inline_footnote>& list,
                                                                              std::int64_t n) {
  numbering walk{n, true};
  std::vector<inline_footnote> out;
  out.reserve(list.size());
  for (const inline_footnote& f : list) {
    if (const auto* left = std::get_if<inline_footnote_alt::leftover_inline>(&f)) {
      out.push_back(inline_footnote_alt::leftover_inline{shared<prepack::block>(walk.leftover(*left->block))});
    } else {
      const auto& s = std::get<inline_footnote_alt::span>(f);
      // The footnote's body span: what goes is only what it calls.
      out.push_back(inline_footnote_alt::span{shared<prepack::span>(*walk.span(*s.content)), s.style});
    }
  }
  return {std::move(out), walk.n};
}

}  // namespace zelvar::pack::footnotes
