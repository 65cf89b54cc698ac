/*
 * Combines axis-aligned boxes by intersection and union, and grows them by points that may first
 * go through a matrix. Results are seeded from a real point or box and then widened, so the origin
 * never slips in as an artificial corner. An absent box is neutral in the maybe unions, while a
 * present box of zero size still contributes its coordinates.
 */
#include "geom/gir_bbox.h"

#include <cmath>

namespace zelvar::gir_bbox {

using geom::max;
using geom::min;

// A NaN extent fails the comparison, so such a box counts as empty.
bool is_nonempty(const bbox& b) { return b.x_max - b.x_min > 0 && b.y_max - b.y_min > 0; }
bool is_empty(const bbox& b) { return !is_nonempty(b); }

bool is_finite(const bbox& b) {
  return std::isfinite(b.x_min) && std::isfinite(b.y_min) && std::isfinite(b.x_max) &&
         std::isfinite(b.y_max);
}

bbox intersect(const bbox& a, const bbox& b) {
  const double x0 = max(a.x_min, b.x_min), y0 = max(a.y_min, b.y_min);
  // The upper edge is held at or above the lower one: x-ranges 0..2 and 5..7 give x0 = 5 and
  // max(2, 5) = 5, a width of 0 and not -3.
  return {x0, y0, max(min(a.x_max, b.x_max), x0), max(min(a.y_max, b.y_max), y0)};
}

bbox intersect_maybe(const maybe_bbox& c, const bbox& b) { return c ? intersect(*c, b) : b; }

bbox union_(const bbox& a, const bbox& b) {
  return {min(a.x_min, b.x_min), min(a.y_min, b.y_min), max(a.x_max, b.x_max), max(a.y_max, b.y_max)};
}

maybe_bbox union_maybe(const maybe_bbox& a, const maybe_bbox& b) {
  if (!a) return b;
  if (!b) return a;
  return union_(*a, *b);
}

maybe_bbox union_maybe_list(const std::vector<maybe_bbox>& l) {
  maybe_bbox r;
  for (const maybe_bbox& b : l) r = union_maybe(r, b);
  return r;
}

maybe_bbox union_list(const std::vector<bbox>& l) {
  if (l.empty()) return std::nullopt;
  bbox r = l.front();
  for (std::size_t i = 1; i < l.size(); ++i) r = union_(r, l[i]);
  return r;
}

bbox transform(const matrix::matrix& m, const bbox& b) {
  // All four corners are needed, since under rotation or skew any of them can become an extreme.
  const auto c = matrix::transform_rect_corners(m, {b.x_min, b.y_min}, {b.x_max, b.y_max});
  bbox r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < 4; ++i) r = add_point(c[i], r);
  return r;
}

bbox add_point(point p, const bbox& b) {
  if (p.x >= b.x_min && p.x <= b.x_max && p.y >= b.y_min && p.y <= b.y_max) return b;
  return {min(b.x_min, p.x), min(b.y_min, p.y), max(b.x_max, p.x), max(b.y_max, p.y)};
}

bbox add_transformed_point(const matrix::matrix& m, point p, const bbox& b) {
  return add_point(matrix::transform_point(m, p), b);
}

bbox of_transformed_point(const matrix::matrix& m, point p) {
  const point q = matrix::transform_point(m, p);
  return {q.x, q.y, q.x, q.y};
}

bbox of_transformed_points(const matrix::matrix& m, point p, const std::vector<point>& more) {
  bbox r = of_transformed_point(m, p);
  for (const point& q : more) r = add_transformed_point(m, q, r);
  return r;
}

bbox from_corners(const corners& c) { return {c.first.x, c.first.y, c.second.x, c.second.y}; }
corners to_corners(const bbox& b) { return {{b.x_min, b.y_min}, {b.x_max, b.y_max}}; }

std::pair<matrix::vec, matrix::vec> unit_square_extents(const matrix::matrix& m) {
  // Absolute values give the largest reach over the four corners: a = 2, c = -1 gives rx = 3.
  // Translation is left out, so the result is an offset to add to a transformed centre.
  const double rx = std::fabs(m.a) + std::fabs(m.c), ry = std::fabs(m.b) + std::fabs(m.d);
  return {{-rx, -ry}, {rx, ry}};
}

}  // namespace zelvar::gir_bbox
