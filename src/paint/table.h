#pragma once
// What a table paints as a whole rather than cell by cell: for now the test
// whether its fragment has a collapsed-border grid at all, which decides
// whether cells draw their own borders.
#include "pack/paginator/box.h"

namespace zelvar::writepdf::table {

// True when the grid has a first and a last row and a first and a last
// column: at least one row with at least one entry.
bool has_border_grid(const pack::list_of<pack::border_boxes>& grid);

}  // namespace zelvar::writepdf::table
