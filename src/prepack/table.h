#pragma once
// A table as layout receives it: a wrapper block holding the table proper
// (row groups, rows, cells, column groups), its captions above and below,
// the wrapper's style and its backgrounds. Box preparation makes only real
// cells; table layout pads the grid with placeholders for spanned slots and
// stores the computed table back into the block.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box_borders.h"
#include "css/props/box_columns.h"
#include "css/syntax/color.h"
#include "prepack/bg.h"
#include "prepack/break.h"
#include "prepack/origin.h"
#include "prepack/shared.h"
#include "prepack/tail_list.h"

namespace zelvar::used_style {
struct used_style;  // the used margins, borders, paddings and sizes of a box
}

namespace zelvar::prepack {

struct block;
struct cell;

struct paddings {
  geom::real padding_top0{}, padding_right0{}, padding_bottom0{}, padding_left0{};
  ZELVAR_PREPACK_ORDER(paddings)
};

// Spans and backgrounds of a cell. no_cell_sub_info stands for spans of 1
// and a plain background; the cell accessors keep that normal form.
namespace cell_sub_info_alt {
struct no_cell_sub_info {
  friend auto operator<=>(const no_cell_sub_info&, const no_cell_sub_info&) = default;
};
struct cell_sub_info {
  std::int64_t cell_sub_info_colspan = 1;
  std::int64_t cell_sub_info_rowspan = 1;
  list_of<bg> cell_sub_info_bg{};
  ZELVAR_PREPACK_ORDER(cell_sub_info)
};
}  // namespace cell_sub_info_alt
using cell_sub_info = std::variant<cell_sub_info_alt::no_cell_sub_info, cell_sub_info_alt::cell_sub_info>;

struct cell0 {
  // The cell's blocks and a column identifier (absent from box preparation).
  std::pair<list_of<block>, std::optional<std::int64_t>> cell_content{};
  style_ref cell_style{};
  shared<css::box::borders> cell_borders{};
  paddings cell_paddings{};
  css::color::color cell_background_color{};
  element_origin cell_element_origin{};
  element_type cell_type{};
  prepack::cell_sub_info cell_sub_info{};
  ZELVAR_PREPACK_ORDER(cell0)
};

namespace cell_alt {
struct cell {
  shared<cell0> value{};
  ZELVAR_PREPACK_ORDER(cell)
};
// A grid slot covered by a cell that spans columns.
struct colspan {
  style_ref style{};
  shared<css::box::borders> borders{};
  std::int64_t colspan1 = 1;
  ZELVAR_PREPACK_ORDER(colspan)
};
// A grid slot covered by a cell that spans rows.
struct rowspan {
  style_ref style{};
  shared<css::box::borders> borders{};
  std::int64_t colspan2 = 1;
  std::int64_t rowspan2 = 1;
  ZELVAR_PREPACK_ORDER(rowspan)
};
}  // namespace cell_alt
struct cell : std::variant<cell_alt::cell, cell_alt::colspan, cell_alt::rowspan> {
  using variant::variant;
};
using cells = list_of<cell>;

struct row {
  cells row_content{};
  style_ref row_style{};
  prepack::row_breaks row_breaks{};
  element_origin row_element_origin{};
  element_type row_type{};
  list_of<bg> row_bg{};
  ZELVAR_PREPACK_ORDER(row)
};
using rows = list_of<row>;

// The body rows of a computed table: a list shared whole, read from an
// offset, after a short front of rows made for one fragment (the
// continuation of a row cut by a break, a row given the continuation cells
// of cells spanning into it). Handing on the rows after a break shares the
// list and copies only the front, so each fragment of a long table costs
// time in its own rows, however many pages went before. The front never
// grows past the rows one break makes: taking the rest drops what is
// passed of it.
//
// It reads like a `rows` handle (`*seq` and `seq->` reach the sequence
// itself).
class row_seq : public tail_list<row> {
 public:
  using tail_list::tail_list;
  row_seq() = default;
  row_seq(tail_list<row> l) : tail_list(std::move(l)) {}
  row_seq(std::vector<row> whole) : tail_list(rows(std::move(whole))) {}

  const row_seq& operator*() const { return *this; }
  const row_seq* operator->() const { return this; }

  // The rows from position `i` on (at most size()), with `before` put in
  // front of them; the shared list is not copied.
  row_seq after(std::size_t i, std::vector<row> before) const;
};

struct rowgroup {
  rows rowgroup_content{};
  style_ref rowgroup_style{};
  element_origin rowgroup_element_origin{};
  element_type rowgroup_type{};
  list_of<bg> rowgroup_bg{};
  ZELVAR_PREPACK_ORDER(rowgroup)
};
using rowgroups = list_of<rowgroup>;

struct col {
  style_ref col_style{};
  shared<css::box::borders> col_borders{};
  css::color::color col_bg_color{};
  ZELVAR_PREPACK_ORDER(col)
};
struct colgroup {
  std::vector<col> cols{};
  style_ref colgroup_style{};
  ZELVAR_PREPACK_ORDER(colgroup)
};
using colgroups = std::vector<colgroup>;

struct table {
  std::optional<rowgroup> header{};
  std::optional<rowgroup> footer{};
  rowgroups body{};  // in document order
  prepack::colgroups colgroups{};
  ZELVAR_PREPACK_ORDER(table)
};

struct table_anony_box {
  prepack::table table{};
  style_ref table_style{};  // the wrapper's
  list_of<block> caption_tops{};
  list_of<block> caption_bottoms{};
  list_of<bg> table_bg{};
  ZELVAR_PREPACK_ORDER(table_anony_box)
};

// Made by table sizing in block layout, never by box preparation.
struct computed_table {
  opaque<used_style::used_style> table_used_style{};
  css::box::cellspacing table_used_cellspacing{};
  rows computed_header{};
  rows computed_footer{};
  row_seq computed_body{};
  std::vector<geom::real> column_widths{};
  std::vector<geom::real> column_min_widths{};
  std::vector<geom::real> column_max_widths{};
  ZELVAR_PREPACK_ORDER(computed_table)
};

}  // namespace zelvar::prepack
