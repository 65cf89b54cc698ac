/*
 * Affine matrices, the point and vector arithmetic around them, and a split of a matrix into
 * scale, rotation and remainder. Points act as row vectors multiplied from the left, so in a
 * product the left matrix applies first; every composition here relies on that order. Operations
 * that can lack an answer, such as inverting or normalising, return an optional, and invert aborts
 * instead.
 */
#include "geom/matrix.h"

#include <cmath>

#include "base/abort.h"

namespace zelvar::matrix {

const matrix& identity() {
  static const matrix id{1, 0, 0, 1, 0, 0};
  return id;
}

matrix translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
matrix rotate(double t) { return {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0}; }
matrix skew_x(double t) { return {1, 0, std::tan(t), 1, 0, 0}; }
matrix skew_y(double t) { return {1, std::tan(t), 0, 1, 0, 0}; }

matrix rotate_about(point p, double t) {
  // Moves p to the origin, turns there and moves back; p itself stays where it is.
  return multiply_list({translate(-p.x, -p.y), rotate(t), translate(p.x, p.y)});
}

// Applies m1, then m2: translate(1, 0) followed by scale(2, 2) has tx = 1 * 2 = 2, so the origin
// lands at (2, 0).
matrix multiply(const matrix& m1, const matrix& m2) {
  return {m1.a * m2.a + m1.b * m2.c,
          m1.a * m2.b + m1.b * m2.d,
          m1.c * m2.a + m1.d * m2.c,
          m1.c * m2.b + m1.d * m2.d,
          m1.tx * m2.a + m1.ty * m2.c + m2.tx,
          m1.tx * m2.b + m1.ty * m2.d + m2.ty};
}

matrix multiply_list(const std::vector<matrix>& ms) {
  if (ms.empty()) return identity();
  // From the right: M1 . (M2 . (... Mn)).
  matrix r = ms.back();
  // The index is tested before it is decremented, so the unsigned counter runs from the
  // second-last matrix down to 0 and a single matrix skips the loop.
  for (std::size_t i = ms.size() - 1; i-- > 0;) r = multiply(ms[i], r);
  return r;
}

std::optional<matrix> maybe_invert(const matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  matrix r{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.ty - m.d * m.tx) / det,
           (m.b * m.tx - m.a * m.ty) / det};
  // A tiny determinant passes the first test but can overflow the quotients: scale(1e-310, 1)
  // would need 1 / 1e-310, which no double holds.
  for (double v : {double(r.a), double(r.b), double(r.c), double(r.d), double(r.tx), double(r.ty)})
    if (!std::isfinite(v)) return std::nullopt;
  return r;
}

matrix invert(const matrix& m) {
  auto r = maybe_invert(m);
  if (!r) abort::abort("matrix has no inverse");
  return *r;
}

point transform_point(const matrix& m, point p) {
  return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

std::array<point, 4> transform_rect_corners(const matrix& m, point p0, point p1) {
  // The corners go round the rectangle, so neighbours in the array share a side.
  return {transform_point(m, {p0.x, p0.y}), transform_point(m, {p1.x, p0.y}),
          transform_point(m, {p1.x, p1.y}), transform_point(m, {p0.x, p1.y})};
}

std::pair<double, double> scale_factors(const matrix& m) {
  // These are the lengths to which the unit x and y vectors are mapped, so they are never negative
  // and a reflection does not show.
  return {std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

static double turn(point p, point q, point r) {
  // Twice the signed area of the triangle: (0, 0), (1, 0), (1, 1) gives 1, a left turn in a y-up
  // plane. Collinear points give 0, which is neither left nor right.
  return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}
bool points_turn_left(point p, point q, point r) { return turn(p, q, r) > 0; }
bool points_turn_right(point p, point q, point r) { return turn(p, q, r) < 0; }

std::optional<std::pair<point, point>> is_axis_aligned_rect(point p1, point p2, point p3, point p4,
                                                            double tol) {
  // "Not greater than tol" written as <= so that a NaN difference fails.
  auto close = [tol](double u, double v) { return std::fabs(u - v) <= tol; };
  // The corners must come in ring order, but the first side may be horizontal, as in (0, 0), (4,
  // 0), (4, 3), (0, 3), or vertical, and either direction round is accepted.
  const bool horizontal_first = close(p1.x, p4.x) && close(p2.x, p3.x) && close(p1.y, p2.y) &&
                                close(p3.y, p4.y);
  const bool vertical_first = close(p1.x, p2.x) && close(p3.x, p4.x) && close(p1.y, p4.y) &&
                              close(p2.y, p3.y);
  if (!horizontal_first && !vertical_first) return std::nullopt;
  using geom::max;
  using geom::min;
  return std::pair{point{min(min(p1.x, p2.x), min(p3.x, p4.x)), min(min(p1.y, p2.y), min(p3.y, p4.y))},
                   point{max(max(p1.x, p2.x), max(p3.x, p4.x)), max(max(p1.y, p2.y), max(p3.y, p4.y))}};
}

vec point_sub(point p, point q) { return {p.x - q.x, p.y - q.y}; }
point point_add(point p, vec v) { return {p.x + v.x, p.y + v.y}; }
vec vec_scale(vec v, double k) { return {k * v.x, k * v.y}; }
vec vec_negate(vec v) { return {-v.x, -v.y}; }
double vec_length(vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
double vec_dot(vec u, vec v) { return u.x * v.x + u.y * v.y; }
double vec_cross(vec u, vec v) { return u.x * v.y - u.y * v.x; }
double vec_angle(vec v) { return std::atan2(v.y, v.x); }
vec vec_from_angle(double t) { return {std::cos(t), std::sin(t)}; }

std::optional<vec> normalise_vec(vec v) {
  const double len = vec_length(v);
  if (len == 0) return std::nullopt;
  return vec_scale(v, 1 / len);
}

std::optional<double> vec_angle_between(vec u, vec v) {
  const double lens = vec_length(u) * vec_length(v);
  if (lens == 0) return std::nullopt;
  double cosine = vec_dot(u, v) / lens;
  // Rounding can push the quotient for parallel vectors just past 1 or -1, where acos would return
  // NaN. The angle is unsigned, from 0 to pi.
  cosine = geom::min(cosine, 1.0);
  cosine = geom::max(cosine, -1.0);
  return std::acos(cosine);
}

}  // namespace zelvar::matrix

namespace zelvar::decompose_matrix {

// Takes the row lengths as scales, the direction of the scaled first row as the angle t, and as k
// what remains of the scaled rows once that rotation is undone. recompose reverses these steps.
decomposition decompose(const matrix::matrix& m) {
  double sx = std::sqrt(m.a * m.a + m.b * m.b);
  double sy = std::sqrt(m.c * m.c + m.d * m.d);
  // A negative determinant means a reflection, which one scale has to carry as its sign: scale(-1,
  // 1) has d > a and flips sx, while scale(1, -1) flips sy.
  if (m.a * m.d - m.b * m.c < 0) {
    if (m.d > m.a)
      sx = -sx;
    else
      sy = -sy;
  }
  double r1x = m.a, r1y = m.b, r2x = m.c, r2y = m.d;
  // A zero row is left undivided, which keeps NaN out of the angle and of k.
  if (sx != 0) r1x /= sx, r1y /= sx;
  if (sy != 0) r2x /= sy, r2y /= sy;
  const double t = std::atan2(r1y, r1x);
  matrix2x2 k{r1x, r1y, r2x, r2y};
  if (t != 0) {
    // r1 holds the cosine and sine themselves; recomputing them from t would
    // add rounding.
    k = {r1x * r1x - r1y * r2x, r1x * r1y - r1y * r2y, r1y * r1x + r1x * r2x,
         r1y * r1y + r1x * r2y};
  }
  return {{m.tx, m.ty}, {sx, sy}, t, k};
}

matrix::matrix recompose(matrix::point translation, matrix::vec scale, const matrix2x2& k,
                         double t) {
  // Turns k by t first and then scales the rows, the opposite order to decompose. The translation
  // passes through unchanged.
  const double co = std::cos(t), si = std::sin(t);
  return {scale.x * (co * k.m11 + si * k.m21), scale.x * (co * k.m12 + si * k.m22),
          scale.y * (co * k.m21 - si * k.m11), scale.y * (co * k.m22 - si * k.m12),
          translation.x, translation.y};
}

}  // namespace zelvar::decompose_matrix

namespace zelvar::math_angle {

double deg_to_rad(double x) { return x * pi / 180; }
double rad_to_deg(double x) { return x * 180 / pi; }

// Gives the smallest power of two that is not below n: 5 gives 8, and 8 stays 8.
long long next_power_of_two(long long n) {
  if (n <= 0) abort::abort("next_power_of_two: argument not positive");
  // Above 2^62 the answer would be 2^63, which does not fit a signed 64-bit value.
  if (n > (1LL << 62)) abort::abort("next_power_of_two: argument too large");
  long long p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace zelvar::math_angle
