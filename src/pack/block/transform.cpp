/*
 * Turns rectangles of a page, either by quarter turns inside a reference area or through an affine
 * matrix. The matrix path goes from maybe_transform_rect to transform_rect_quad to transform_rect,
 * each adding a decision to the result of the next. Nothing is kept between calls.
 */
#include "pack/block/transform.h"

#include <algorithm>
#include <cmath>

namespace zelvar::pack::transform {

// With y upward, a quarter turn swaps width and height and gives the new top-left corner. For a
// top edge at 800, a 20 x 5 rectangle at (10, 700) turned by 90 lands at (695, 790) with size 5 x
// 20.
rect rotate_rect(css::page::zelvar_rotate_body rotation, const areas::area& r, const zelvar::util::pos& p,
                 const zelvar::util::size& s) {
  using css::page::zelvar_rotate_body;
  switch (rotation) {
    case zelvar_rotate_body::rotate_body_90: return {{p.y - s.h, r.top - p.x}, {s.h, s.w}};
    case zelvar_rotate_body::rotate_body_180: return {{r.right - p.x - s.w, r.top - p.y + s.h}, s};
    case zelvar_rotate_body::rotate_body_270: return {{r.right - p.y, p.x + s.w}, {s.h, s.w}};
    case zelvar_rotate_body::rotate_body_0: break;
  }
  return {p, s};
}

std::pair<rect, std::array<zelvar::matrix::point, 4>> transform_rect(const zelvar::matrix::matrix& m, const zelvar::util::pos& p,
                                                           const zelvar::util::size& s) {
  const std::array<zelvar::matrix::point, 4> c{
      zelvar::matrix::transform_point(m, {p.x, p.y}), zelvar::matrix::transform_point(m, {p.x + s.w, p.y}),
      zelvar::matrix::transform_point(m, {p.x, p.y - s.h}), zelvar::matrix::transform_point(m, {p.x + s.w, p.y - s.h})};
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const zelvar::matrix::point& q : c) {
    x0 = std::min<double>(x0, q.x);
    x1 = std::max<double>(x1, q.x);
    y0 = std::min<double>(y0, q.y);
    y1 = std::max<double>(y1, q.y);
  }
  // The box's corner is its top-left one, so it pairs the least x with the greatest y.
  return {{{x0, y1}, {x1 - x0, y1 - y0}}, c};
}

std::pair<rect, std::optional<std::array<zelvar::matrix::point, 4>>> transform_rect_quad(const zelvar::matrix::matrix& m,
                                                                               const zelvar::util::pos& p,
                                                                               const zelvar::util::size& s) {
  const auto [box, c] = transform_rect(m, p, s);
  const double eps = 1e-10;
  // Either pair near zero keeps the sides parallel to the axes: b and c for scaling or mirroring,
  // a and d for quarter turns.
  const bool aligned = (std::abs(double(m.b)) <= eps && std::abs(double(m.c)) <= eps) ||
                       (std::abs(double(m.a)) <= eps && std::abs(double(m.d)) <= eps);
  if (aligned) return {box, std::nullopt};
  const auto& [tl, tr, bl, br] = c;
  // A mirroring matrix reverses the order of the corners, so the turn at the bottom-left one
  // decides which way round to list them.
  if (zelvar::matrix::points_turn_left(tl, bl, br)) return {box, std::array<zelvar::matrix::point, 4>{tl, bl, br, tr}};
  return {box, std::array<zelvar::matrix::point, 4>{tl, tr, br, bl}};
}

std::pair<rect, std::optional<std::array<zelvar::matrix::point, 4>>> maybe_transform_rect(
    const std::optional<zelvar::matrix::matrix>& m, const zelvar::util::pos& p, const zelvar::util::size& s) {
  if (!m) return {{p, s}, std::nullopt};
  return transform_rect_quad(*m, p, s);
}

}  // namespace zelvar::pack::transform
