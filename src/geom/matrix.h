#pragma once
// The 2D affine transform every drawing, page and image is composed with, and
// points and vectors. A point (x, y) maps to (a x + c y + tx, b x + d y + ty),
// a row vector times the matrix with rows (a, b, 0), (c, d, 0), (tx, ty, 1).
// Values are immutable; every operation returns a new value. Transforms
// compose in application order: multiply_list([m1, m2]) applies m1 first.
// Records compare field by field in the total order of geom::real.
#include <array>
#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include "geom/real.h"

namespace zelvar::matrix {

using geom::real;

struct point {
  real x, y;
  friend bool operator==(const point&, const point&) = default;
  friend auto operator<=>(const point&, const point&) = default;
};
// A displacement; the same pair as a point, told apart by role.
using vec = point;

struct matrix {
  real a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const matrix&, const matrix&) = default;
  friend auto operator<=>(const matrix&, const matrix&) = default;
};

const matrix& identity();
matrix translate(double tx, double ty);
matrix scale(double sx, double sy);
matrix rotate(double t);
matrix skew_x(double t);
matrix skew_y(double t);
// Rotation by t about the point p.
matrix rotate_about(point p, double t);

// m1 applied first, then m2.
matrix multiply(const matrix& m1, const matrix& m2);
// The product in application order: the first matrix acts on a point first.
matrix multiply_list(const std::vector<matrix>& ms);

// No inverse when the determinant is exactly 0 or a field of the matrix or of
// the would-be inverse is not finite: such a transform maps nothing back.
std::optional<matrix> maybe_invert(const matrix& m);
// The same; throws program_error "matrix has no inverse" where maybe_invert
// has no result.
matrix invert(const matrix& m);

point transform_point(const matrix& m, point p);
// The images of (x0, y0), (x1, y0), (x1, y1), (x0, y1), in this order.
std::array<point, 4> transform_rect_corners(const matrix& m, point p0, point p1);
// Lengths of the images of the unit vectors.
std::pair<double, double> scale_factors(const matrix& m);

// The sign of the turn p -> q -> r in a y-up plane; collinear is neither.
bool points_turn_left(point p, point q, point r);
bool points_turn_right(point p, point q, point r);
// The (min, max) corners when p1 p2 p3 p4 is an axis-aligned rectangle within
// tol, corners listed either way round from any corner.
std::optional<std::pair<point, point>> is_axis_aligned_rect(point p1, point p2, point p3, point p4,
                                                            double tol);

vec point_sub(point p, point q);
point point_add(point p, vec v);
vec vec_scale(vec v, double k);
vec vec_negate(vec v);
double vec_length(vec v);
double vec_dot(vec u, vec v);
double vec_cross(vec u, vec v);
// atan2(y, x), in (-pi, pi].
double vec_angle(vec v);
vec vec_from_angle(double t);
// Absent for a vector of length exactly 0.
std::optional<vec> normalise_vec(vec v);
// The unsigned angle in [0, pi]; absent when a vector has length 0.
std::optional<double> vec_angle_between(vec u, vec v);

}  // namespace zelvar::matrix

namespace zelvar::decompose_matrix {

using geom::real;

// The linear part of a transform, rows (m11, m12) and (m21, m22).
struct matrix2x2 {
  real m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  friend bool operator==(const matrix2x2&, const matrix2x2&) = default;
  friend auto operator<=>(const matrix2x2&, const matrix2x2&) = default;
};

struct decomposition {
  matrix::point translation;
  matrix::vec scale;
  real angle;
  matrix2x2 residual;
  friend bool operator==(const decomposition&, const decomposition&) = default;
  friend auto operator<=>(const decomposition&, const decomposition&) = default;
};

// Translation, scale (a mirror negates one factor), rotation and the linear
// residue that scale and rotation do not explain (a skew, say).
decomposition decompose(const matrix::matrix& m);
// scale, then rotation, then the residual with the translation. The residual
// comes before the angle here, as the form writer passes them.
matrix::matrix recompose(matrix::point translation, matrix::vec scale, const matrix2x2& residual,
                         double angle);

}  // namespace zelvar::decompose_matrix

namespace zelvar::math_angle {

inline constexpr double pi = 3.141592653589793;

double deg_to_rad(double x);
double rad_to_deg(double x);
// The smallest power of two not below n; n <= 0 is a broken invariant.
long long next_power_of_two(long long n);

}  // namespace zelvar::math_angle
