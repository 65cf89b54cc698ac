#pragma once
// The axis-aligned box the drawing analyses work with, in whatever space the
// caller works in. Nothing forces x_min <= x_max: a box whose width or height
// is not positive counts as empty, and the intersection of disjoint boxes is
// clamped to zero size, so is_nonempty(intersect(a, b)) asks whether two boxes
// overlap in an area. Pure functions; a box never changes.
#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include "geom/matrix.h"

namespace zelvar::gir_bbox {

using geom::real;
using matrix::point;

struct bbox {
  real x_min, y_min, x_max, y_max;
  friend bool operator==(const bbox&, const bbox&) = default;
  friend auto operator<=>(const bbox&, const bbox&) = default;
};
// Absent: nothing painted, or no clip. Orders before every box.
using maybe_bbox = std::optional<bbox>;
// (lower-left, upper-right).
using corners = std::pair<point, point>;

bool is_nonempty(const bbox& b);
bool is_empty(const bbox& b);
// All four coordinates finite.
bool is_finite(const bbox& b);
bbox intersect(const bbox& a, const bbox& b);
// b itself when there is no clip box c.
bbox intersect_maybe(const maybe_bbox& c, const bbox& b);
bbox union_(const bbox& a, const bbox& b);
maybe_bbox union_maybe(const maybe_bbox& a, const maybe_bbox& b);
maybe_bbox union_maybe_list(const std::vector<maybe_bbox>& l);
// Absent for the empty list.
maybe_bbox union_list(const std::vector<bbox>& l);
bbox transform(const matrix::matrix& m, const bbox& b);
bbox add_point(point p, const bbox& b);
bbox add_transformed_point(const matrix::matrix& m, point p, const bbox& b);
bbox of_transformed_point(const matrix::matrix& m, point p);
bbox of_transformed_points(const matrix::matrix& m, point p, const std::vector<point>& more);
bbox from_corners(const corners& c);
corners to_corners(const bbox& b);
// The box of the square with corners (+-1, +-1) under m's linear part:
// (lower-left, upper-right).
std::pair<matrix::vec, matrix::vec> unit_square_extents(const matrix::matrix& m);

}  // namespace zelvar::gir_bbox
