/*
 * Walks a block tree and builds a copy without footnote spans and without the blocks whose style
 * takes them out of the flow. strip_out_of_flow calls strip, which hands the content to
 * strip_content; that picks a helper for blocks, spans, tables, flex content or list items, and
 * the helpers come back to strip for the blocks they keep. Results travel up as optionals, and an
 * empty one makes the level above keep what it had. The test for leaving the flow is made by
 * whoever holds the block, not by strip, so removing a block is its container's work.
 */
#include "prepack/strip_out_of_flow.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/stack_guard.h"
#include "css/style/queries.h"
#include "prepack/prepack.h"

namespace zelvar::pack {

namespace {

using namespace prepack;

// Each helper gives the stripped value, or nothing when there was nothing
// to strip, so unchanged subtrees stay shared.
std::optional<block> strip(const block& b);

// A block without a style counts as in flow, and the first test keeps a missing style from being
// read.
bool leaves_flow(const block& b) { return b.block_style && css::style::queries::is_out_of_flow(*b.block_style); }

// An empty optional and an empty list differ here: [A, float, B] gives [A, B], a lone float gives
// an engaged optional with an empty list, and [A, B] with nothing to strip inside gives nullopt.
std::optional<blocks> strip_blocks(const blocks& list) {
  std::vector<block> out;
  bool changed = false;
  for (const block& b : *list) {
    // Tested before strip, so the subtree of a block that goes is not walked.
    if (leaves_flow(b)) {
      changed = true;
      continue;
    }
    if (auto s = strip(b)) {
      out.push_back(std::move(*s));
      changed = true;
    } else {
      out.push_back(b);
    }
  }
  if (!changed) return std::nullopt;
  return blocks(std::move(out));
}

// Strips inside the block but does not ask whether the block itself leaves the flow; callers that
// may drop it test that first.
std::optional<shared<block>> strip_shared(const shared<block>& b) {
  if (auto s = strip(*b)) return shared<block>(std::move(*s));
  return std::nullopt;
}

std::optional<spans> strip_spans(const spans& list);

// Nothing in the optional result: the span goes; the inner optional:
// whether it changed.
std::optional<std::optional<span>> strip_span(const span& s) {
  using R = std::optional<std::optional<span>>;
  return std::visit(
      [&](const auto& alt) -> R {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, span_alt::footnote>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, span_alt::outflow_block>) {
          // The style decides, not the kind of span: an outflow block whose style stays in flow is
          // kept and stripped inside.
          if (leaves_flow(*alt.block)) return std::nullopt;
          if (auto b = strip_shared(alt.block)) return R(span(span_alt::outflow_block{*b}));
          // The engaged outer optional around an empty inner one means "keep as it is"; a plain
          // nullopt here would delete the span.
          return R(std::optional<span>());
        } else if constexpr (std::is_same_v<T, span_alt::inline_block>) {
          // The inline block itself stays whatever its style says; what can go is inside it.
          if (auto b = strip_shared(alt.block)) return R(span(span_alt::inline_block{*b}));
          return R(std::optional<span>());
        } else if constexpr (std::is_same_v<T, nested_span>) {
          if (auto c = strip_spans(alt.span_content)) {
            // Copying the whole span first carries its other fields over. A span whose content
            // becomes empty is still kept.
            nested_span n = alt;
            n.span_content = *c;
            return R(span(std::move(n)));
          }
          return R(std::optional<span>());
        } else if constexpr (std::is_same_v<T, span_alt::expansion_text_span>) {
          if (auto c = strip_spans(alt.expansion_text_content)) {
            span_alt::expansion_text_span e = alt;
            e.expansion_text_content = *c;
            return R(span(std::move(e)));
          }
          return R(std::optional<span>());
        } else {
          return R(std::optional<span>());
        }
      },
      static_cast<const span::variant&>(s));
}

// Nested spans recurse through here without passing through strip, so this function needs the
// stack guard as well; each cycle of the recursion goes through one of the two.
std::optional<spans> strip_spans(const spans& list) {
  return stack_guard::run([&]() -> std::optional<spans> {
    std::vector<span> out;
    bool changed = false;
    for (const span& s : *list) {
      auto r = strip_span(s);
      if (!r) {
        changed = true;
      } else if (*r) {
        out.push_back(std::move(**r));
        changed = true;
      } else {
        out.push_back(s);
      }
    }
    if (!changed) return std::nullopt;
    return spans(std::move(out));
  });
}

// Cells are replaced one for one and none is removed, so the slots of the table grid keep their
// positions. Placeholders for spanned slots hold no blocks and pass through unchanged.
std::optional<cells> strip_cells(const cells& list) {
  std::vector<cell> out;
  bool changed = false;
  for (const cell& c : *list) {
    if (const auto* real = std::get_if<cell_alt::cell>(&c)) {
      if (auto content = strip_blocks(real->value->cell_content.first)) {
        cell0 c0 = *real->value;
        // Replaces the blocks alone; the column identifier in the pair's second half stays.
        c0.cell_content.first = *content;
        out.push_back(cell_alt::cell{shared<cell0>(std::move(c0))});
        changed = true;
        continue;
      }
    }
    out.push_back(c);
  }
  if (!changed) return std::nullopt;
  return cells(std::move(out));
}

std::optional<row> strip_row(const row& r) {
  if (auto c = strip_cells(r.row_content)) {
    row n = r;
    n.row_content = *c;
    return n;
  }
  return std::nullopt;
}

// Each element through f (which gives nothing for an unchanged one); nothing
// when no element changed.
template <class List, class F>
std::optional<std::vector<typename List::value_type>> map_changed(const List& list, F&& f) {
  using T = typename List::value_type;
  std::vector<T> out;
  out.reserve(list.size());
  bool changed = false;
  for (const T& x : list) {
    if (auto s = f(x)) {
      out.push_back(std::move(*s));
      changed = true;
    } else {
      // Unchanged elements are put in too, since the result must have the length and order of the
      // input as soon as one element differs.
      out.push_back(x);
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

// A group's rows or a computed table's body rows.
template <class List>
std::optional<rows> strip_rows(const List& list) {
  // For a row_seq, `*list` is the sequence itself, so its front rows and its shared rest are both
  // walked. The result is one plain list in which the two are no longer apart.
  if (auto out = map_changed(*list, strip_row)) return rows(std::move(*out));
  return std::nullopt;
}

std::optional<rowgroup> strip_rowgroup(const rowgroup& g) {
  if (auto r = strip_rows(g.rowgroup_content)) {
    rowgroup n = g;
    n.rowgroup_content = *r;
    return n;
  }
  return std::nullopt;
}

std::optional<table_anony_box> strip_table(const table_anony_box& t) {
  // Edits are made on this copy, which is dropped when nothing changed.
  table_anony_box n = t;
  bool changed = false;
  auto take = [&](auto& field, auto&& stripped) {
    if (stripped) {
      field = std::move(*stripped);
      changed = true;
    }
  };
  // The stripped group is a value of its own before `take` assigns it, so reading and writing the
  // same header is fine. A header stays present even if all its cells become empty.
  if (n.table.header) take(*n.table.header, strip_rowgroup(*n.table.header));
  if (n.table.footer) take(*n.table.footer, strip_rowgroup(*n.table.footer));
  // map_changed gives a bare vector that has to be wrapped as a shared list, so the body does not
  // go through `take`.
  if (auto body = map_changed(*t.table.body, strip_rowgroup)) {
    n.table.body = rowgroups(std::move(*body));
    changed = true;
  }
  take(n.caption_tops, strip_blocks(t.caption_tops));
  take(n.caption_bottoms, strip_blocks(t.caption_bottoms));
  if (!changed) return std::nullopt;
  return n;
}

std::optional<bcontent> strip_content(const bcontent& c) {
  return std::visit(
      [&](const auto& alt) -> std::optional<bcontent> {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, bcontent_alt::blocks>) {
          // strip_blocks needs one list, which whole() supplies; the column identifier is carried
          // over.
          if (auto s = strip_blocks(alt.content.whole())) return bcontent_alt::blocks{*s, alt.column_id};
        } else if constexpr (std::is_same_v<T, bcontent_alt::flex_row> || std::is_same_v<T, bcontent_alt::flex_col> ||
                             std::is_same_v<T, bcontent_alt::flex_rows>) {
          if (auto s = strip_blocks(alt.items)) return T{*s};
        } else if constexpr (std::is_same_v<T, bcontent_alt::para>) {
          if (auto s = strip_spans(alt.value->para_spans)) {
            prepack::para p = *alt.value;
            p.para_spans = *s;
            return bcontent_alt::para{shared<prepack::para>(std::move(p))};
          }
        } else if constexpr (std::is_same_v<T, bcontent_alt::table_anony_box>) {
          if (auto s = strip_table(*alt.value)) return bcontent_alt::table_anony_box{shared<table_anony_box>(*s)};
        } else if constexpr (std::is_same_v<T, bcontent_alt::computed_table_anony_box>) {
          T n = alt;
          auto tops = strip_blocks(alt.caption_tops);
          auto body = strip_blocks(alt.table_blocks);
          auto bottoms = strip_blocks(alt.caption_bottoms);
          // All three parts are stripped before this test because each can change alone. With a
          // change in the body only, both caption lists remain those of `alt`.
          if (!tops && !body && !bottoms) return std::nullopt;
          if (tops) n.caption_tops = *tops;
          if (body) n.table_blocks = *body;
          if (bottoms) n.caption_bottoms = *bottoms;
          return n;
        } else if constexpr (std::is_same_v<T, bcontent_alt::computed_table>) {
          auto header = strip_rows(alt.value->computed_header);
          auto footer = strip_rows(alt.value->computed_footer);
          auto body = strip_rows(alt.value->computed_body);
          if (!header && !footer && !body) return std::nullopt;
          // Column widths, spacing and used style are copied as computed; nothing is measured
          // again after the strip.
          computed_table n = *alt.value;
          if (header) n.computed_header = *header;
          if (footer) n.computed_footer = *footer;
          if (body) n.computed_body = *body;
          return T{shared<computed_table>(std::move(n))};
        } else if constexpr (std::is_same_v<T, bcontent_alt::computed_flex_col>) {
          std::vector<flex_col_item> items;
          bool changed = false;
          for (const flex_col_item& item : alt.value->flex_col_items) {
            // Flex items sit in records of their own rather than in a block list, so the test and
            // removal of strip_blocks are repeated here.
            if (leaves_flow(*item.flex_col_item_block)) {
              changed = true;
              continue;
            }
            flex_col_item n = item;
            if (auto s = strip_shared(item.flex_col_item_block)) {
              n.flex_col_item_block = *s;
              changed = true;
            }
            items.push_back(std::move(n));
          }
          auto abspos = strip_blocks(alt.value->flex_col_abspos);
          if (!changed && !abspos) return std::nullopt;
          flex_col n = *alt.value;
          // Right even when only the absolutely positioned blocks changed: `items` then holds a
          // copy of each original item.
          n.flex_col_items = std::move(items);
          if (abspos) n.flex_col_abspos = *abspos;
          return T{shared<flex_col>(std::move(n))};
        } else if constexpr (std::is_same_v<T, bcontent_alt::list_item>) {
          prepack::list_item n = *alt.value;
          bool changed = false;
          // An outside marker may have no block. If it has one, the block stays and is stripped
          // inside.
          if (auto* out = std::get_if<marker_alt::outside>(&n.marker); out && out->block) {
            if (auto s = strip_shared(*out->block)) {
              out->block = *s;
              changed = true;
            }
          }
          if (auto s = strip_blocks(alt.value->content.whole())) {
            n.content = *s;
            changed = true;
          }
          if (changed) return T{shared<prepack::list_item>(std::move(n))};
        }
        // Images, drawings, form controls and layout's opaque flex records
        // hold no blocks this library can see.
        return std::nullopt;
      },
      static_cast<const bcontent::variant&>(c));
}

// The block's own style is not looked at, and the block is copied only after its content is known
// to have changed.
std::optional<block> strip(const block& b) {
  return stack_guard::run([&]() -> std::optional<block> {
    auto c = strip_content(b.block_content);
    if (!c) return std::nullopt;
    block n = b;
    n.block_content = std::move(*c);
    return n;
  });
}

}  // namespace

// The root is returned even if its own style is out of flow, since no container tests it here.
prepack::block strip_out_of_flow(const prepack::block& b) {
  if (auto s = strip(b)) return std::move(*s);
  return b;
}

}  // namespace zelvar::pack
