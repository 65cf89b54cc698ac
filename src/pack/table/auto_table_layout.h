#pragma once
// Sharing an available width between columns under the automatic table
// layout. A column carries its specified width and the minimum and maximum
// widths of its content; distribution sets each column's used width and never
// gives a column less than its minimum. The result is not clamped to the
// available width: columns whose minimums exceed it overflow.
//
// Pure functions over values; lengths in points.
#include <vector>

#include "css/props/box_sizes.h"
#include "geom/real.h"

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

}  // namespace zelvar::pack::auto_table_layout
