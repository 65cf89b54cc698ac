#pragma once
// Sharing an available width between columns under the automatic table
// layout. A column carries its specified width and the minimum and maximum
// widths of its content; distribution sets each column's used width and never
// gives a column less than its minimum. The result is not clamped to the
// available width: columns whose minimums exceed it overflow.
//
// Pure functions over values; lengths in points.
#include <functional>
#include <utility>
#include <vector>

#include "css/props/box_sizes.h"
#include "css/style/style.h"
#include "geom/real.h"
#include "prepack/table.h"

namespace zelvar::pack::auto_table_layout {

using geom::real;

struct column {
  css::box::width specw = css::box::width_auto{};
  real minw = 0;
  real maxw = 0;
  real usedw = 0;
  bool final = false;  // fixed at its minimum width during the distribution
  friend bool operator==(const column&, const column&) = default;
  friend auto operator<=>(const column&, const column&) = default;
};
using columns = std::vector<column>;

// Shares x between the columns in three phases: percentage columns, then
// length columns, then the rest (auto, min-content, max-content and
// percentage-plus-length count as auto). Every column starts at its minimum
// width; when the minimums already fill x, that is the result.
columns set_used_based_on_spec(columns cols, double x);

// For a table whose width is auto, min-content or max-content: as wide as
// its columns want (percentage columns scale the table so that their share
// comes out right), at most x, at least the minimums.
columns fit_auto_width_table(columns cols, double x);

columns set_used_to_min(columns cols);

// A spanning cell's contribution, handed to the columns it spans once the
// single-column cells have made the column records.
struct span_cell_width {
  std::int64_t start = 1;  // first grid column, from 1
  std::int64_t spans = 1;
  css::box::width total_specw = css::box::width_auto{};
  real total_minw = 0, total_maxw = 0;
};

// Measures one real cell's (minimum, maximum) width for the available
// width given: its content plus its horizontal paddings and borders (half
// borders under collapsing borders). Called once per real cell; the caller
// threads its own state through it.
using cell_measure = std::function<std::pair<double, double>(const prepack::cell0& cell, double avail)>;

// One row's entries (a column record for a single-column cell, the default
// column for a placeholder or a spanning cell) and its spanning cells.
std::pair<columns, std::vector<span_cell_width>> row_cell_widths(const prepack::row& row, double avail,
                                                                 const cell_measure& measure);

// The merged specified width of a column: a percentage beats a length, a
// length beats auto, equal kinds keep the larger.
css::box::width combine_column_spec(css::box::width start, const css::box::width& cell);

struct layout_widths {
  std::vector<double> widths, min_widths, max_widths;
};

// The automatic layout of a padded table: `cols` one per grid column, `rows`
// header, body and footer rows in order, `width` the table's content width,
// `spacing` the horizontal border spacing (0 under collapsing borders).
layout_widths adjust_columns_width(const css::style::style& table_style, const std::vector<prepack::col>& cols,
                                   const std::vector<prepack::row>& rows, double width, double spacing,
                                   const cell_measure& measure);

}  // namespace zelvar::pack::auto_table_layout
