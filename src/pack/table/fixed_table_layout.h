#pragma once
// Column widths under the fixed table layout: only the column elements and
// the cells of the table's first row count, no content is measured. Widths
// given as lengths are outer widths (paddings and borders included, half
// borders under collapsing borders); percentages share what the lengths
// leave, in order, so a percentage after lengths that overfill the table
// gets the negative remainder and later ones nothing; columns without a
// width share what is left, never below 0.
#include <vector>

#include "css/style/style.h"
#include "prepack/table.h"

namespace zelvar::pack::fixed_table_layout {

// One width per column element; `first_row` is the padded grid row.
std::vector<double> get_cell_widths(const css::style::style& table_style, const std::vector<prepack::col>& columns,
                                    const prepack::row& first_row, double width, double spacing);

}  // namespace zelvar::pack::fixed_table_layout
