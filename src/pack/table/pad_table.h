#pragma once
// The full grid of a table. Box preparation gives rows of real cells only;
// here every row of every group gets exactly one slot per column: a real
// cell where a cell starts, a row-span placeholder where a cell from a row
// above still covers the slot, a column-span placeholder where the slot to
// its left still covers it, and the shared anonymous cell in a hole. Every
// later stage (column widths, collapsed borders, rows and their breaks)
// reads slot k of a row as column k.
//
// The same pass normalises each real cell: its paddings are resolved
// against the width given, its row span is cut to its row group (0 meaning
// to the end of the group), its column span is at least 1, and under
// collapsing borders its corners are square.
//
// A pure transformation over immutable records; the work is linear in the
// number of slots of the finished grid.
#include <cstdint>
#include <vector>

#include "css/style/style.h"
#include "prepack/table.h"

namespace zelvar::pack::pad_table {

struct padded_table {
  // Header group first when there is one, then the body groups, then the
  // footer group; each keeps everything but its rows' cells.
  std::vector<prepack::rowgroup> groups;
  std::int64_t columns = 0;  // 0 for a table without rows
};

// `declared_columns` counts the column elements of all column groups;
// `width` is the base of percentage paddings (0 where only the shape of
// the grid matters).
padded_table pad_table(std::int64_t declared_columns, const css::style::style& table_style,
                       const prepack::table& table, double width);

}  // namespace zelvar::pack::pad_table
