#pragma once
// Cubic Bezier arithmetic shared by path boxes, SVG paths and the border and
// shape painters: the polynomial form, point and tangent at a parameter,
// de Casteljau splitting, coordinate extrema, crossings with a line and an
// arc-length table with a search by distance; and the real-root solver the
// crossings use. Pure functions over immutable values.
#include <array>
#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include "geom/matrix.h"

namespace zelvar::bezier {

using geom::real;
using matrix::point;

// x(t) = ax t^3 + bx t^2 + cx t + dx, likewise y, for t in [0, 1].
struct bezier_coeffs {
  real ax, bx, cx, dx, ay, by, cy, dy;
  friend bool operator==(const bezier_coeffs&, const bezier_coeffs&) = default;
  friend auto operator<=>(const bezier_coeffs&, const bezier_coeffs&) = default;
};

// Entry k: the sum of the chords of the curve sampled at 0, 1/256, ..., k/256.
using bezier_arclengths = std::vector<real>;

using curve = std::array<point, 4>;

bezier_coeffs coeffs_from_points(point p0, point p1, point p2, point p3);
point point_at(const bezier_coeffs& c, double t);
// The derivative, not normalised.
matrix::vec tangent_at(const bezier_coeffs& c, double t);
std::pair<curve, curve> split_at(const curve& p, double t);
// Parameters in [0, 1] where the derivative of one coordinate vanishes.
std::vector<double> axis_extrema_params(double w0, double w1, double w2, double w3);
// (parameters where dx/dt = 0, parameters where dy/dt = 0).
std::pair<std::vector<double>, std::vector<double>> extrema_params(point p0, point p1, point p2,
                                                                   point p3);
// Parameters in [0, 1] where the curve meets the infinite line through l1, l2.
std::vector<double> line_crossings(const bezier_coeffs& c, point l1, point l2);

bezier_arclengths arclengths(const bezier_coeffs& c);
// The last entry; an empty table is a broken invariant.
double total_arclength(const bezier_arclengths& table);
// The parameter where the chord-sum length reaches s; absent for an empty
// table, a negative distance or one at or beyond the total length.
std::optional<double> search_arclength(const bezier_arclengths& table, double s);

}  // namespace zelvar::bezier

namespace zelvar::cubic {

// The real roots in [0, 1] of a t^3 + b t^2 + c t + d, in the order found.
// Coefficients below 1e-10 in magnitude count as 0, so no divisor is 0.
std::vector<double> unit_interval_roots(double a, double b, double c, double d);

}  // namespace zelvar::cubic
