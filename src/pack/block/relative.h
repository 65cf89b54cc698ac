#pragma once
// The offsets of relatively positioned boxes: the box moves, nothing
// around it does. `top` wins over `bottom`, and horizontally the start
// side's offset wins (the left one in ltr), with the page-side insets in
// place of `left` and `right` where they are set.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>

#include "css/props/box.h"
#include "css/style/style.h"

namespace zelvar::pack::relative {

// (x', y'): the position moved by the style's offsets; horizontal
// percentages of the containing width, vertical ones of the containing
// height (0 without one). y grows upwards, so `top` lowers the box.
std::pair<double, double> relative_offset(std::optional<double> containing_height, css::box::direction direction,
                                          const css::style::style& s, bool right_page, double containing_width,
                                          double x, double y);

}  // namespace zelvar::pack::relative
