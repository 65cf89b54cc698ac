/*
 * Works in two directions on trees: the setters rewrite the input of layout under one element
 * type, and box_children flattens one level of packed content. Each setter copies its record,
 * overwrites the type and rebuilds the lists below. Blocks, paragraphs, spans, tables and cells
 * recurse into one another through set_content, so a mark set at the top reaches a paragraph in a
 * cell of a nested table. Nothing is kept between calls.
 */
#include "pack/paginator/tree.h"

#include <type_traits>

#include "css/style/style.h"

namespace zelvar::pack {
namespace {

// The handle is dereferenced unchecked, so it must not be null; an empty list yields a new empty
// one.
template <class T, class F>
list_of<T> map_list(const list_of<T>& xs, F f) {
  std::vector<T> out;
  out.reserve(xs->size());
  for (const T& x : *xs) out.push_back(f(x));
  return out;
}

// Nested spans hold the type in compact form, whose every construction from
// a non-original type makes a fresh record: one built per paragraph is
// shared by all its spans instead.
prepack::span set_span_type_with(const prepack::compact_element_type& t, const prepack::span& s);

prepack::blocks set_blocks(const prepack::element_type& t, const prepack::block_list& bs) {
  std::vector<prepack::block> out;
  out.reserve(bs.size());
  for (const prepack::block& b : bs) out.push_back(set_element_type(t, b));
  return out;
}

// Picks the rewrite by the content's alternative and returns the same alternative. A new one that
// holds blocks needs its own branch, or it falls to the last and keeps its old marks.
prepack::bcontent set_content(const prepack::element_type& t, const prepack::bcontent& c) {
  namespace bc = prepack::bcontent_alt;
  return std::visit(
      [&](const auto& x) -> prepack::bcontent {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, bc::blocks>) {
          // The column id is carried over, since only the blocks change.
          return bc::blocks{set_blocks(t, x.content), x.column_id};
        } else if constexpr (std::is_same_v<X, bc::para>) {
          prepack::para p = *x.value;
          const prepack::compact_element_type compact(t);
          p.para_spans =
              map_list(p.para_spans, [&](const prepack::span& s) { return set_span_type_with(compact, s); });
          return bc::para{std::move(p)};
        } else if constexpr (std::is_same_v<X, bc::table_anony_box>) {
          // Captions hang beside the table, not inside it, so set_table_type does not reach them
          // and they are marked here.
          prepack::table_anony_box w = *x.value;
          w.table = set_table_type(t, w.table);
          w.caption_tops = set_blocks(t, w.caption_tops);
          w.caption_bottoms = set_blocks(t, w.caption_bottoms);
          return bc::table_anony_box{std::move(w)};
        } else if constexpr (std::is_same_v<X, bc::list_item>) {
          prepack::list_item li = *x.value;
          // Only an outside marker that has a block is marked. It is changed inside the copied
          // item, so the caller's item keeps its marker.
          if (auto* out = std::get_if<prepack::marker_alt::outside>(&li.marker); out && out->block)
            out->block = set_element_type(t, **out->block);
          li.content = set_blocks(t, li.content);
          return bc::list_item{std::move(li)};
        } else if constexpr (std::is_same_v<X, bc::flex_row> || std::is_same_v<X, bc::flex_col> ||
                             std::is_same_v<X, bc::flex_rows>) {
          // Each of the three flex forms is rebuilt from its items alone; a field added to one of
          // them would have to be passed here too.
          return X{set_blocks(t, x.items)};
        } else {
          // The older flex model's setup is opaque here until flex layout
          // hands its blocks out; resolved forms, drawings, images and form
          // controls hold no element of their own to mark.
          return x;
        }
      },
      static_cast<const prepack::bcontent::variant&>(c));
}

}  // namespace

prepack::block set_element_type(const prepack::element_type& t, const prepack::block& b) {
  prepack::block out = b;
  out.block_type = t;
  out.block_content = set_content(t, b.block_content);
  return out;
}

namespace {

// The compact type is handed down unchanged, so spans nested to any depth use the one made by the
// caller.
prepack::span set_span_type_with(const prepack::compact_element_type& t, const prepack::span& s) {
  if (const auto* n = std::get_if<prepack::nested_span>(&s)) {
    prepack::nested_span out = *n;
    out.span_type = t;
    out.span_content = map_list(n->span_content, [&](const prepack::span& c) { return set_span_type_with(t, c); });
    return out;
  }
  // An inline block is a full block again and takes the plain type; each paragraph within it then
  // makes its own compact one.
  if (const auto* ib = std::get_if<prepack::span_alt::inline_block>(&s))
    return prepack::span_alt::inline_block{set_element_type(t.get(), *ib->block)};
  return s;
}

}  // namespace

// Makes a compact type on every call, which is why set_content calls set_span_type_with directly
// for a paragraph's spans.
prepack::span set_span_type(const prepack::element_type& t, const prepack::span& s) {
  return set_span_type_with(prepack::compact_element_type(t), s);
}

prepack::cell set_cell_type(const prepack::element_type& t, const prepack::cell& c) {
  const auto* real = std::get_if<prepack::cell_alt::cell>(&c);
  if (!real) return c;  // spanned-slot placeholders stand for another cell
  prepack::cell0 out = *real->value;
  out.cell_type = t;
  // Only the first half of the content pair holds blocks to mark; the second stays as copied.
  out.cell_content.first = set_blocks(t, out.cell_content.first);
  return prepack::cell_alt::cell{std::move(out)};
}

prepack::row set_row_type(const prepack::element_type& t, const prepack::row& r) {
  prepack::row out = r;
  out.row_type = t;
  out.row_content = map_list(r.row_content, [&](const prepack::cell& c) { return set_cell_type(t, c); });
  return out;
}

prepack::rowgroup set_rowgroup_type(const prepack::element_type& t, const prepack::rowgroup& g) {
  prepack::rowgroup out = g;
  out.rowgroup_type = t;
  out.rowgroup_content = map_list(g.rowgroup_content, [&](const prepack::row& r) { return set_row_type(t, r); });
  return out;
}

// The table record itself gets no type: the mark sits on its row groups and below. An absent
// header or footer stays absent.
prepack::table set_table_type(const prepack::element_type& t, const prepack::table& tb) {
  prepack::table out = tb;
  if (out.header) out.header = set_rowgroup_type(t, *out.header);
  if (out.footer) out.footer = set_rowgroup_type(t, *out.footer);
  out.body = map_list(tb.body, [&](const prepack::rowgroup& g) { return set_rowgroup_type(t, g); });
  return out;
}

prepack::cell0 anonymous_table_cell() {
  const css::style::style_ptr& initial = css::style::initial_style();
  prepack::cell0 c;
  c.cell_style = initial;
  // Taken from the same initial style as cell_style, so that the two agree.
  c.cell_borders = *initial->borders;
  c.cell_paddings = {0, 0, 0, 0};
  c.cell_background_color = css::color::color{};
  c.cell_element_origin = prepack::element_origin_alt::table_anonymous{};
  c.cell_type = prepack::element_type_alt::original{};
  c.cell_sub_info = prepack::cell_sub_info_alt::no_cell_sub_info{};
  return c;
}

// Gives direct children only; a caller that wants the whole tree calls it again on each child's
// content.
std::vector<box> box_children(const box_content& c) {
  namespace bc = box_content_alt;
  std::vector<box> out;
  auto add = [&](const boxes& bs) { out.insert(out.end(), bs->begin(), bs->end()); };
  auto add_rows = [&](const rowboxes& rs) {
    // A row counts as one child: one head row, two body rows and one foot row give four boxes, not
    // their cells.
    for (const rowbox& r : *rs) out.push_back(r.row_content);
  };
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, bc::boxes> || std::is_same_v<X, bc::table_anony_box>) {
          add(x.children);
        } else if constexpr (std::is_same_v<X, bc::table>) {
          add_rows(x.grid->thead);
          add_rows(x.grid->tbody);
          add_rows(x.grid->tfoot);
        } else if constexpr (std::is_same_v<X, bc::table_row>) {
          for (const tablecellbox& cell : *x.cells) out.push_back(cell.tablecell_content);
        } else if constexpr (std::is_same_v<X, bc::list>) {
          // The marker box is optional and comes ahead of the item's content.
          if (x.item->markerbox) out.push_back(*x.item->markerbox);
          add(x.item->list_content);
        } else if constexpr (std::is_same_v<X, bc::columns>) {
          // Column bounds are lost: columns of three and two boxes give one list of five.
          for (const columnbox& col : *x.cols->columns) add(col.column_content);
        } else if constexpr (std::is_same_v<X, bc::flex>) {
          for (const flexlinebox& line : *x.lines) add(line.flexlinebox_items);
        } else if constexpr (std::is_same_v<X, bc::with_abs>) {
          // This assignment replaces the whole list, so it must come before the absolute boxes are
          // added.
          out = box_children(*x.content);
          add(x.abs_boxes);
        }
        // para, svg, image and form-control placeholders have no child boxes
      },
      c);
  return out;
}

}  // namespace zelvar::pack
