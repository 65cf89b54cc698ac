/*
 * Sorts a flat list of things into cells, rows and row groups, wrapping whatever does not fit a
 * level in anonymous boxes. Strays go downward: things_to_table hands them to things_to_rows,
 * which hands its own to things_to_cells, which turns them into blocks. All three gather strays in
 * a loose list, flushed when a proper part arrives and again at the end. The functions ending in
 * _part wrap finished content for one element, so inner parts are made before outer ones.
 */
#include "prepack/tables.h"

#include <algorithm>
#include <utility>

#include "prepack/element_fixup.h"
#include "prepack/sub_info.h"

namespace zelvar::prepack::thing {

namespace {

using css::style::style_ptr;
using codepoint::unicode;

// The limits HTML puts on colspan and rowspan; a row span of 0 reaches to
// the end of the row group.
constexpr std::int64_t max_colspan = 1000;
constexpr std::int64_t max_rowspan = 65534;

// The style's own borders record, shared: a table's cells mostly have one
// style, and a copy of the record for each cell cost more than the cell.
shared<css::box::borders> borders_of(const css::style::style& s) {
  return shared<css::box::borders>::adopt(s.borders.ptr());
}

// Empty text counts as white space too, since all_of is true for no characters. A no-break space
// (0xA0) is not in the set, so it ends a run in take_table_parts.
bool is_white_space_text(const thing& t) {
  const auto* text = std::get_if<thing_alt::text_thing>(&t);
  if (!text) return false;
  const auto chars = text->value.chars();
  return std::all_of(chars.begin(), chars.end(),
                     [](unicode c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; });
}

cell anonymous_cell(const style_ptr& style, std::vector<block> content) {
  cell0 c{};
  c.cell_content = {blocks(std::move(content)), std::nullopt};
  c.cell_style = style;
  c.cell_borders = borders_of(*style);
  c.cell_background_color = css::style::background_color(*style);
  c.cell_element_origin = element_origin_alt::table_anonymous{};
  c.cell_type = element_type_alt::original{};
  auto [colspan, rowspan] = clamped_spans(*style);
  c.cell_sub_info = sub_info::make_cell_sub_info(colspan, rowspan, list_of<bg>{});
  return cell_alt::cell{shared<cell0>(std::move(c))};
}

rowgroup anonymous_rowgroup(const style_ptr& style, std::vector<row> content) {
  return rowgroup{rows(std::move(content)), style, element_origin_alt::table_anonymous{}, element_type_alt::original{},
                  {}};
}

// The two styles land in different places: wrapper on the outer block, table_style on the box
// inside, which also holds the captions. The backgrounds go to the inner box, not to the wrapper.
block table_block(const table_parts& parts, const style_ptr& wrapper, const style_ptr& table_style,
                  const list_of<bg>& table_backgrounds, element_origin origin) {
  table_anony_box box{};
  box.table = table{parts.header, parts.footer, rowgroups(parts.body), parts.colgroups};
  box.table_style = table_style;
  box.caption_tops = blocks(parts.captions_above);
  box.caption_bottoms = blocks(parts.captions_below);
  box.table_bg = shared_layers(table_backgrounds);
  block b{};
  b.block_content = bcontent_alt::table_anony_box{shared<table_anony_box>(std::move(box))};
  b.block_style = wrapper;
  b.block_element_origin = std::move(origin);
  b.block_type = element_type_alt::original{};
  return b;
}

}  // namespace

// A column span of 0 becomes 1 and one of 5000 becomes 1000. A row span of 70000 becomes 65534,
// but 0 stays 0 because it has its own meaning, so users of the pair must not take it for one row.
std::pair<std::int64_t, std::int64_t> clamped_spans(const css::style::style& s) {
  return {std::clamp<std::int64_t>(css::style::table_column_span(s), 1, max_colspan),
          std::clamp<std::int64_t>(css::style::table_row_span(s), 0, max_rowspan)};
}

row_breaks row_breaks_of(const css::style::style& s) {
  using css::box::column_break;
  return row_breaks::make(css::style::page_break_before(s), css::style::page_break_after(s),
                          css::style::page_break_inside(s), css::style::column_break_before(s) != column_break::auto_,
                          css::style::column_break_after(s) != column_break::auto_);
}

// Each unbroken run of other things becomes at most one anonymous cell. Text a, cell X, text b,
// text c gives three cells: one around a, X itself, and one around b and c together.
std::vector<cell> things_to_cells(const log::log& g, const resource::loader::loader& l, const style_ptr& style,
                                  const things& list) {
  std::vector<cell> out;
  things loose;
  auto flush = [&] {
    if (loose.empty()) return;
    std::vector<block> content = things_to_blocks(g, l, true, style, loose);
    loose.clear();
    // White space alone makes no blocks and so no cell.
    if (!content.empty()) out.push_back(anonymous_cell(style, std::move(content)));
  };
  for (const thing& t : list) {
    if (const auto* c = std::get_if<thing_alt::cell_thing>(&t)) {
      // The loose run came before this cell, so it must become a cell first, or the two would
      // change places.
      flush();
      out.push_back(c->value);
    } else {
      loose.push_back(t);
    }
  }
  flush();
  return out;
}

// Neighbouring loose cells share one anonymous row. Cell, cell, row, cell gives three rows: one
// with two cells, the given row, and one with a single cell.
std::vector<row> things_to_rows(const log::log& g, const resource::loader::loader& l, const style_ptr& style,
                                const things& list) {
  std::vector<row> out;
  things loose;
  auto flush = [&] {
    if (loose.empty()) return;
    std::vector<cell> content = things_to_cells(g, l, style, loose);
    loose.clear();
    // A run that yields no cells, such as white space between two rows, must not leave an empty
    // row behind.
    if (content.empty()) return;
    out.push_back(row{cells(std::move(content)), style, row_breaks_of(*style), element_origin_alt::table_anonymous{},
                      element_type_alt::original{}, {}});
  };
  for (const thing& t : list) {
    if (const auto* r = std::get_if<thing_alt::row_thing>(&t)) {
      flush();
      out.push_back(*r->value);
    } else {
      loose.push_back(t);
    }
  }
  flush();
  return out;
}

// Captions and columns are set aside without flushing the loose run, so row, caption, row gives a
// single anonymous group of two rows. part_style serves the anonymous groups made here and the
// anonymous rows and cells inside them.
table_parts things_to_table(const log::log& g, const resource::loader::loader& l, const style_ptr& part_style,
                            const things& list) {
  table_parts out;
  things loose;
  std::vector<col> columns;
  auto flush_loose = [&] {
    if (loose.empty()) return;
    std::vector<row> content = things_to_rows(g, l, part_style, loose);
    loose.clear();
    if (!content.empty()) out.body.push_back(anonymous_rowgroup(part_style, std::move(content)));
  };
  // Column, column, column group, column gives three groups: an anonymous one of two, the given
  // one, and an anonymous one of one. Row groups do not end a run of columns.
  auto flush_columns = [&] {
    if (columns.empty()) return;
    out.colgroups.push_back(colgroup{std::move(columns), part_style});
    columns.clear();
  };
  for (const thing& t : list) {
    if (const auto* c = std::get_if<thing_alt::col_thing>(&t)) {
      columns.push_back(c->value);
    } else if (const auto* c = std::get_if<thing_alt::colgroup_thing>(&t)) {
      flush_columns();
      out.colgroups.push_back(c->value);
    } else if (const auto* c = std::get_if<thing_alt::caption_thing>(&t)) {
      const bool below = css::style::caption_side(*c->block->block_style) == css::box::caption_side::bottom;
      (below ? out.captions_below : out.captions_above).push_back(*c->block);
    } else if (const auto* r = std::get_if<thing_alt::rowgroup_thing>(&t)) {
      flush_loose();
      out.body.push_back(*r->value);
    } else if (const auto* h = std::get_if<thing_alt::header_thing>(&t)) {
      flush_loose();
      // A second header group keeps its rows as a body group in its place.
      if (out.header) out.body.push_back(*h->value);
      else out.header = *h->value;
    } else if (const auto* f = std::get_if<thing_alt::footer_thing>(&t)) {
      flush_loose();
      // The first footer leaves the body whatever its place, even when body groups follow it.
      if (out.footer) out.body.push_back(*f->value);
      else out.footer = *f->value;
    } else {
      loose.push_back(t);
    }
  }
  flush_loose();
  flush_columns();
  return out;
}

bool is_table_part(const thing& t) {
  return std::visit(
      [](const auto& alt) {
        using T = std::decay_t<decltype(alt)>;
        return std::is_same_v<T, thing_alt::rowgroup_thing> || std::is_same_v<T, thing_alt::header_thing> ||
               std::is_same_v<T, thing_alt::footer_thing> || std::is_same_v<T, thing_alt::caption_thing> ||
               std::is_same_v<T, thing_alt::col_thing> || std::is_same_v<T, thing_alt::colgroup_thing> ||
               std::is_same_v<T, thing_alt::row_thing> || std::is_same_v<T, thing_alt::cell_thing>;
      },
      static_cast<const thing::variant&>(t));
}

// Take white space, cell, white space, other text. The first step takes the cell and sets i to 2;
// the second looks past the white space, meets the text and stops. used is 2, so the white space
// before the text is left to the caller.
table_run take_table_parts(std::span<const thing> after_first) {
  table_run out;
  std::size_t i = 0;
  while (i < after_first.size()) {
    std::size_t next = i;
    while (next < after_first.size() && is_white_space_text(after_first[next])) ++next;
    if (next == after_first.size() || !is_table_part(after_first[next])) break;
    out.parts.push_back(after_first[next]);
    i = next + 1;
  }
  out.used = i;
  return out;
}

block anonymous_table_block(const log::log& g, const resource::loader::loader& l, const style_ptr& container_style,
                            const things& parts) {
  const css::style::table_split split = css::style::split_table_style(container_style);
  return table_block(things_to_table(g, l, split.anonymous, parts), split.wrapper, split.table, {},
                     element_origin_alt::table_anonymous_wrapper{});
}

block table_element_block(const log::log& g, const resource::loader::loader& l, const part_source& source,
                          const things& content) {
  // An element with no things at all becomes a plain empty block with its unsplit style, carrying
  // the backgrounds itself. A list of white space alone is not empty and still gives a table, one
  // with no row groups.
  if (content.empty()) {
    block b{};
    b.block_content = bcontent_alt::blocks{};
    b.block_style = source.style;
    b.block_element_origin = source.origin;
    b.block_type = element_type_alt::original{};
    b.block_bg = shared_layers(source.backgrounds);
    return b;
  }
  const css::style::table_split split = css::style::split_table_style(source.style);
  return table_block(things_to_table(g, l, split.anonymous, content), split.wrapper, split.table, source.backgrounds,
                     source.origin);
}

// The group keeps the element's own style, while anonymous rows inside it get a style derived from
// that. A group without rows is still returned. The header or footer kind is only a mark:
// things_to_table decides whether the group fills that place or joins the body.
thing rowgroup_part(const log::log& g, const resource::loader::loader& l, const part_source& source,
                    const things& content) {
  std::vector<row> content_rows = things_to_rows(g, l, css::style::anonymous_box_style(source.style), content);
  shared<rowgroup> group(rowgroup{rows(std::move(content_rows)), source.style, source.origin,
                                  element_type_alt::original{}, shared_layers(source.backgrounds)});
  const css::box::display_kind d = source.style->display.kind;
  if (d == css::box::display_kind::table_header_group) return thing_alt::header_thing{group};
  if (d == css::box::display_kind::table_footer_group) return thing_alt::footer_thing{group};
  return thing_alt::rowgroup_thing{group};
}

thing row_part(const log::log& g, const resource::loader::loader& l, const part_source& source,
               const things& content) {
  std::vector<cell> content_cells = things_to_cells(g, l, css::style::anonymous_box_style(source.style), content);
  return thing_alt::row_thing{shared<row>(row{cells(std::move(content_cells)), source.style,
                                              row_breaks_of(*source.style), source.origin,
                                              element_type_alt::original{}, shared_layers(source.backgrounds)})};
}

thing cell_part(const log::log& g, const resource::loader::loader& l, const part_source& source,
                const things& content) {
  cell0 c{};
  std::vector<block> made = things_to_blocks(g, l, true, source.style, content);
  // The fixup works on finished blocks, so it runs after they are made and before they are moved
  // into the cell. One of the two declarations is enough to call for it.
  if (source.first_line || source.first_letter)
    made = element_fixup::fixup_blocks(source.element, source.first_line, source.first_letter, std::move(made));
  c.cell_content = {blocks(std::move(made)), std::nullopt};
  c.cell_style = source.style;
  c.cell_borders = borders_of(*source.style);
  c.cell_background_color = css::style::background_color(*source.style);
  c.cell_element_origin = source.origin;
  c.cell_type = element_type_alt::original{};
  auto [colspan, rowspan] = clamped_spans(*source.style);
  c.cell_sub_info = sub_info::make_cell_sub_info(colspan, rowspan, source.backgrounds);
  return thing_alt::cell_thing{cell_alt::cell{shared<cell0>(std::move(c))}};
}

thing col_part(const part_source& source) {
  return thing_alt::col_thing{
      col{source.style, borders_of(*source.style), css::style::background_color(*source.style)}};
}

// Things other than columns, such as white space between them, are dropped.
std::optional<thing> colgroup_part(const part_source& source, const things& content) {
  std::vector<col> columns;
  for (const thing& t : content)
    if (const auto* c = std::get_if<thing_alt::col_thing>(&t)) columns.push_back(c->value);
  if (columns.empty()) return std::nullopt;
  return thing_alt::colgroup_thing{colgroup{std::move(columns), source.style}};
}

}  // namespace zelvar::prepack::thing
