#pragma once
// Packing a computed table into the room of a page or column, one fragment
// per call: header rows, body rows, footer rows, each separated by the
// vertical border spacing. When the body does not fit, the table breaks
// between two rows or inside one; the rest becomes a new computed table
// whose header and footer rows are repeating copies, so every continuation
// again starts with the header and ends with the footer.
//
// Rows pack their cells as blocks through block layout. A cell that spans
// rows is packed whole where it starts, carried in a pending list while the
// rows it crosses are packed, and stretched in the row where it ends; at a
// break it is cut and continues in the next fragment. Each packed row keeps
// a snapshot of the state after it, so backing up over `avoid` breaks
// resumes from an older snapshot instead of packing again.
//
// Nothing is changed in place. The rows after a packed row are an index
// into the group's rows, and the rows left for the next fragment share the
// group's list (see `prepack::row_seq`), so a fragment costs time in its
// own rows only, however long the table.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box_borders.h"
#include "css/style/style.h"
#include "pack/block/areas.h"
#include "pack/block/block.h"
#include "pack/paginator/box.h"
#include "pack/paginator/break.h"
#include "prepack/table.h"

namespace zelvar::pack::table {

using areas::area;
using column_widths = std::vector<geom::real>;
using row_break = break_::row_break;

// A cell's content that did not fit: its blocks and column id.
using cell_content = std::pair<prepack::blocks, std::optional<std::int64_t>>;

// One packed real cell; while a cell that spans rows is pending, the same
// record carries the heights of the rows it has crossed.
struct cell_box {
  std::int64_t start_row_num = 1;
  std::int64_t last_row_num = 1;
  std::int64_t ltr_col_num = 1;  // its slot position in the row, from 1
  prepack::shared<prepack::cell0> original_cell;
  pack::box box;
  double cell_bottom = 0;  // inner edge of the bottom border for the cell's height
  double cell_base = 0;    // first baseline, else cell_bottom
  double cell_height = 0;
  double accum_span_height = 0;
  double fragmn_cost = 0;
  std::optional<cell_content> remain_content;
  // Its content was let run past the foot of its area, as only an empty
  // area allows: the cell's box stops at that foot, the content does not.
  bool overran = false;
};
using rowspan_cell = cell_box;
using pending_cells = std::vector<rowspan_cell>;  // newest first

namespace cell_res_alt {
struct cell {
  cell_box c;
};
struct rowspan {
  prepack::style_ref style;
  prepack::shared<css::box::borders> borders;
  std::int64_t colspan = 1;
};
struct colspan {
  prepack::style_ref style;
  prepack::shared<css::box::borders> borders;
  std::int64_t span = 1;
};
}  // namespace cell_res_alt
using cell_res = std::variant<cell_res_alt::cell, cell_res_alt::rowspan, cell_res_alt::colspan>;
using cell_results = std::vector<cell_res>;

struct row_res0 {
  pack::box row_box;  // content: table_row
  double row_base = 0;
  double row_height = 0;
  double row_fragmn_cost = 0;
  pending_cells accum_rowspan_cells;
  cell_results cells_res_with_due_rowspan;
  bool overran = false;  // a cell packed in it overran
};

// One packed row with the state after it.
struct row_res {
  std::int64_t row_num = 1;
  prepack::row row;
  row_res0 packed;
  area start_area;
  area finish_area;
  page_info pi;
  double accum_fragmn_cost = 0;
  // The rows after this one: the group's rows from `next` on.
  const prepack::row_seq* rows = nullptr;
  std::size_t next = 0;
  row_break brk = row_break::auto_;
  // The specified height the row was packed with, clamped to the room.
  double min_height = 0;
  bool has_remain_rows() const { return rows != nullptr && next < rows->size(); }
};

namespace res_alt {
struct fully {
  std::vector<rowbox> rows;
};
struct partial {
  std::vector<rowbox> rows;
  prepack::row_seq rest;
};
struct none {};
}  // namespace res_alt
using res = std::variant<res_alt::fully, res_alt::partial, res_alt::none>;

// ---- Rows and cells ----

struct spacing {
  double h = 0, v = 0;
};

struct pack_row_result {
  std::optional<row_res0> packed;  // absent: the row cannot be placed here
  page_info pi;
  pending_cells pending;
  area below;  // top at the row's bottom edge
};

pack_row_result pack_row(const css::style::style& table_style, const page_info& pi, const column_widths& widths,
                         spacing sp, const pending_cells& pending, double min_height, double cell_area_height,
                         const area& row_area, std::int64_t row_num, const prepack::row& row);

// The next, shorter cell-area height tried for a row that does not fit:
// at least min(font size, 20) less, and about 1/256 less for tall areas.
double shorter_cell_area(double a, double font_size);

// The slots packed in order; absent when a cell failed.
struct packed_cells {
  page_info pi;
  std::optional<cell_results> slots;
};
packed_cells pack_cells(const css::style::style& table_style, const prepack::row_breaks& breaks, const page_info& pi,
                        const column_widths& widths, double h, const area& cell_area, std::int64_t row_num,
                        const prepack::cells& slots);

// The row's baseline, with its baseline-aligned cells moved onto it in
// place; none, and `slots` untouched, for a row without cells.
std::optional<double> align_row_baselines(cell_results& slots);

struct row_shape {
  pack::box box;
  double height = 0;
};
// The row box of `slots` at (x, y): the row height, each cell stretched to
// it and aligned vertically, the cells in logical order.
row_shape total_cols(const css::style::style& table_style, const prepack::row& row, double x, double y, double width,
                     double min_height, const cell_results& slots);
// The height total_cols gives the row, without building its box.
double row_height(double min_height, const cell_results& slots);
// row_height of get_rowspan_cells(pending, slots), read in place: the
// height reads no box, so the slots are neither copied nor cut.
double row_height_with(double min_height, const cell_results& slots, const pending_cells& pending);

// The first baseline inside a packed box, when it holds a line.
std::optional<double> first_baseline(const pack::box& b);

// ---- Cells that span rows ----

std::pair<cell_results, pending_cells> take_rowspan_cells(cell_results slots, pending_cells pending);
std::pair<cell_results, pending_cells> get_due_rowspan_cells(std::int64_t row_num, cell_results slots,
                                                             const pending_cells& pending);
cell_results get_rowspan_cells(const pending_cells& pending, cell_results slots);
pending_cells add_span_height(pending_cells pending, double x);
// Used borders without the bottom edge: square bottom corners, style none.
used_style::used_style_ptr cut_used_bottom(const held<used_style::used_style>& u);
pack::box cut_box_bottom(pack::box b);

struct closed_group {
  page_info pi;
  area finish;
  double cost = 0;
  table::res res;
  std::vector<std::vector<border_box>> borders;  // one list per row, oldest first
};
// Closes a row group's fragment at its `kept`-th packed row (from 1);
// `rows` oldest first, those after the kept one left out. The rows are
// taken: their boxes move into the fragment's.
closed_group proc_last_row_res(const css::style::style& table_style, const column_widths& widths, spacing sp,
                               std::vector<row_res> rows, std::size_t kept);

// ---- Collapsed border boxes ----

std::vector<border_box> get_border_boxes(double h, double row_height, bool last_row, const column_widths& widths,
                                         const area& start, const prepack::cells& slots);
std::vector<border_box> fix_row_borders(const std::vector<border_box>* prev, const std::vector<border_box>* next,
                                        std::vector<border_box> row);
std::vector<border_boxes> join_row_borders(std::vector<std::vector<border_box>> rows);

// ---- The table ----

struct group_result {
  table::res res;
  std::vector<std::vector<border_box>> borders;
  page_info pi;
  area below;
  double cost = 0;
};
group_result pack_rows(const css::style::style& table_style, const column_widths& widths, spacing sp,
                       const prepack::row_seq& rows, const page_info& pi, double cost, const area& g);

// The rows made repeating; a list already repeating comes back shared.
prepack::rows repeat_rows(const prepack::rows& rows);

struct table_result {
  double cost = 0;
  block::bcontent_res res;
  page_info pi;
  area below;
};
table_result pack_table(const css::style::style& table_style, const prepack::computed_table& table,
                        const page_info& pi, const area& container);

}  // namespace zelvar::pack::table
