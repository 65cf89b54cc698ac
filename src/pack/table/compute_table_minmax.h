#pragma once
// Table preparation: a prepared table becomes a computed table for one
// width. The grid is padded, missing columns are added, right-to-left
// tables are mirrored, row-group breaks and background colours move onto
// rows and cells, borders collapse when the table collapses them, the
// column widths come from the automatic layout (or the fixed one, for a
// fixed-layout table of given width) and a specified table height is
// shared among the rows.
//
// Cell contents are measured through the caller's `cell_measure`, once per
// real cell; the table's minimum and maximum content widths are the sums of
// the column minimum and maximum widths plus the spacing around them.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <vector>

#include "css/style/style.h"
#include "pack/paginator/page_state.h"
#include "pack/table/auto_table_layout.h"
#include "prepack/bg.h"
#include "prepack/table.h"

namespace zelvar::pack::compute_table_minmax {

// `height_base` resolves the table's and rows' heights (none when unknown),
// `width_base` the table's width, `padding_base` its percentage paddings;
// `avail` is the containing width less the table's horizontal margins.
prepack::computed_table compute_table(std::optional<double> height_base, const css::style::style_ptr& table_style,
                                      const std::vector<prepack::bg>& layers, const prepack::table& table,
                                      double width_base, double padding_base, double avail,
                                      const auto_table_layout::cell_measure& measure);

// The automatic layout's measure of one real cell for the available width
// `avail`: its content measured at the cell's own width (or what the
// available width leaves inside the cell's edges), plus those edges, then
// its min-width and max-width lengths. The maximum is not raised to the
// minimum. `pi` carries footnote-counter resets from cell to cell.
std::pair<double, double> cell_min_max(page_info& pi, const css::style::style& table_style,
                                       const prepack::cell0& cell, double avail);

prepack::colgroup inherit_colgroup_background(prepack::colgroup group);
// Row, group and column colours onto the cells that have none of their
// own; a group with no colour to give is handed back as it is.
prepack::rowgroup inherit_row_backgrounds(const std::vector<prepack::col>& columns, prepack::rowgroup group);
// The same with every row and cell rebuilt, whatever the colours.
prepack::rowgroup inherit_row_backgrounds_in_full(const std::vector<prepack::col>& columns, prepack::rowgroup group);
// Each row's entries in reverse order, a spanning entry moving together
// with the placeholders that continue it.
std::vector<prepack::row> reverse_rows_for_rtl(std::vector<prepack::row> rows);

}  // namespace zelvar::pack::compute_table_minmax
