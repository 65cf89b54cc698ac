#include "paint/table.h"

namespace zelvar::writepdf::table {

bool has_border_grid(const pack::list_of<pack::border_boxes>& grid) {
  for (const auto& row : *grid)
    if (!row->empty()) return true;
  return false;
}

}  // namespace zelvar::writepdf::table
