#pragma once
// What a table paints as a whole rather than cell by cell: the collapsed
// border grid. Runs of equal borders along a row or column are merged into
// one side, so a dashed or dotted grid line keeps one pattern across its
// cells; the outline is painted in one call so that its corners join.
#include <optional>
#include <vector>

#include "pack/paginator/box.h"
#include "paint/border.h"

namespace zelvar::writepdf::table {

// True when the grid has a first and a last row and a first and a last
// column: at least one row with at least one entry.
bool has_border_grid(const pack::list_of<pack::border_boxes>& grid);

// The side records of one row (top, bottom) or column (left, right) of the
// grid for one side: one per run of entries whose border on that side has
// the same style, width and colour, none for a run that paints nothing.
std::vector<std::optional<border::border_params>> edge_side_records(metadata::color_options opts,
                                                                    border::which_border side,
                                                                    const std::vector<pack::border_box>& entries);

// The grid's inner edges row by row then column by column, then the
// outline, each as one drawing; nothing for a grid without rows or columns.
std::vector<gir::graphics_object> paint_border_grid(metadata::color_options opts, gir::conversion conv,
                                                    const pack::list_of<pack::border_boxes>& grid);

}  // namespace zelvar::writepdf::table
