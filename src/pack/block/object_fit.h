#pragma once
// Placing a replaced object inside its box by `object-fit` and
// `object-position`: the fit chooses the object's size, the position
// shares the free space (negative when the object overflows the box).
#include <optional>

#include "css/props/box.h"

namespace zelvar::object_fit {

struct rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const rect&, const rect&) = default;
};

// In a frame where offsets add to the box's x and y.
rect fit_object(css::box::object_fit fit, const css::box::object_position& position, const rect& box,
                std::optional<double> intrinsic_width, std::optional<double> intrinsic_height,
                std::optional<double> ratio);

// The same for a box whose y is its top edge on the page (y up): vertical
// offsets count down from the top.
rect fit_in_rect(css::box::object_fit fit, const css::box::object_position& position, const rect& box,
                 std::optional<double> intrinsic_width, std::optional<double> intrinsic_height,
                 std::optional<double> ratio);

}  // namespace zelvar::object_fit
