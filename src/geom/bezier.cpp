/*
 * Turns the four control points of a cubic into polynomial coefficients and answers questions
 * about position, slope, line crossings and length from them. Splitting and extrema work on the
 * control points directly. The arc-length table is built once per curve and then searched by
 * distance, which yields a parameter to feed back into the point and tangent functions. Line
 * crossings reduce to one cubic equation, solved by the root finder in the second namespace.
 */
#include "geom/bezier.h"

#include <cmath>

#include "base/abort.h"

namespace zelvar::bezier {

// Expands the Bernstein form separately for x and y; the constant term is the start point itself,
// so parameter 0 gives p0 exactly.
bezier_coeffs coeffs_from_points(point p0, point p1, point p2, point p3) {
  auto a = [](double w0, double w1, double w2, double w3) { return w3 - 3 * w2 + 3 * w1 - w0; };
  auto b = [](double w0, double w1, double w2) { return 3 * w2 - 6 * w1 + 3 * w0; };
  auto c = [](double w0, double w1) { return 3 * w1 - 3 * w0; };
  return {a(p0.x, p1.x, p2.x, p3.x), b(p0.x, p1.x, p2.x), c(p0.x, p1.x), p0.x,
          a(p0.y, p1.y, p2.y, p3.y), b(p0.y, p1.y, p2.y), c(p0.y, p1.y), p0.y};
}

point point_at(const bezier_coeffs& k, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return {k.dx + (k.cx * t + (k.bx * t2 + k.ax * t3)), k.dy + (k.cy * t + (k.by * t2 + k.ay * t3))};
}

// The result is the zero vector where the derivative vanishes, for instance at t = 0 when p0
// equals p1, so check the length before dividing by it.
matrix::vec tangent_at(const bezier_coeffs& k, double t) {
  return {k.cx + (2 * k.bx * t + 3 * k.ax * t * t), k.cy + (2 * k.by * t + 3 * k.ay * t * t)};
}

// Weighting both ends, rather than adding t times the difference, returns p exactly at t = 0 and q
// exactly at t = 1.
static point lerp(point p, point q, double t) {
  return {t * q.x + (1 - t) * p.x, t * q.y + (1 - t) * p.y};
}

// Both halves hold the same point s, so they join without a gap. For one coordinate 0, 0, 4, 4 at
// t = 0.5, the halves are 0, 0, 1, 2 and 2, 3, 4, 4.
std::pair<curve, curve> split_at(const curve& p, double t) {
  const point q0 = lerp(p[0], p[1], t), m = lerp(p[1], p[2], t), q2 = lerp(p[2], p[3], t);
  const point r0 = lerp(q0, m, t), r1 = lerp(m, q2, t);
  const point s = lerp(r0, r1, t);
  return {curve{p[0], q0, r0, s}, curve{s, r1, q2, p[3]}};
}

// Solves A t^2 + B t + C = 0, the derivative of the coordinate. With weights 0, 1, 1, 0, A is 0, B
// is -6 and C is 3, so the linear branch gives 0.5. A constant derivative gives no parameter, even
// when it is zero everywhere.
std::vector<double> axis_extrema_params(double w0, double w1, double w2, double w3) {
  const double A = 3 * (3 * w1 - w0 - 3 * w2 + w3);
  const double B = 6 * (w0 - 2 * w1 + w2);
  const double C = 3 * (w1 - w0);
  std::vector<double> roots;
  if (A != 0) {
    const double D = B * B - 4 * A * C;
    if (D == 0) {
      roots.push_back(-B / (2 * A));
    } else if (D > 0) {
      const double sq = std::sqrt(D);
      if (B == 0) {
        roots.push_back(-sq / (2 * A));
        roots.push_back(sq / (2 * A));
      } else {
        // B and the square root are added with equal signs, which avoids cancellation when they
        // are close in size; the second root follows from the product of the roots, C / A. Since B
        // is not 0 here, q is not 0 either.
        const double q = B > 0 ? -(B + sq) / 2 : -(B - sq) / 2;
        roots.push_back(q / A);
        roots.push_back(C / q);
      }
    }
  } else if (B != 0) {
    roots.push_back(-C / B);
  }
  std::vector<double> kept;
  for (double t : roots)
    if (t >= 0 && t <= 1) kept.push_back(t);
  return kept;
}

std::pair<std::vector<double>, std::vector<double>> extrema_params(point p0, point p1, point p2,
                                                                   point p3) {
  return {axis_extrema_params(p0.x, p1.x, p2.x, p3.x), axis_extrema_params(p0.y, p1.y, p2.y, p3.y)};
}

// Substitutes the curve into the line equation nx x + ny y + kk = 0. A curve lying on the line, or
// l1 equal to l2, makes the coefficients vanish and gives an empty list.
std::vector<double> line_crossings(const bezier_coeffs& k, point l1, point l2) {
  const double nx = l1.y - l2.y, ny = l2.x - l1.x;
  const double kk = l1.x * l2.y - l1.y * l2.x;
  return cubic::unit_interval_roots(nx * k.ax + ny * k.ay, nx * k.bx + ny * k.by,
                                    nx * k.cx + ny * k.cy, nx * k.dx + ny * k.dy + kk);
}

bezier_arclengths arclengths(const bezier_coeffs& k) {
  bezier_arclengths table;
  table.reserve(257);
  table.push_back(0.0);
  point prev = point_at(k, 0);
  double sum = 0;
  for (int i = 1; i <= 256; ++i) {
    // The step is 1/256, exact in binary, so the last sample falls on t = 1 and the table has 257
    // entries.
    const double t = std::fmin(i * 0.00390625, 1.0);
    const point p = point_at(k, t);
    sum += std::hypot(p.x - prev.x, p.y - prev.y);
    table.push_back(sum);
    prev = p;
  }
  return table;
}

double total_arclength(const bezier_arclengths& table) {
  if (table.empty()) abort::abort("total_arclength: empty table");
  return table.back();
}

// Needs entries in ascending order, sampled at even parameter steps from 0 to 1. The search looks
// for k with e[k] <= s < e[k + 1], then interpolates in that chord. For the table 0, 1, 3 and s =
// 2, k is 1 and the result is (1/2 + 1) / 2 = 0.75.
std::optional<double> search_arclength(const bezier_arclengths& e, double s) {
  const long n = static_cast<long>(e.size());
  if (n == 0) return std::nullopt;
  long lo = 0, hi = n - 1, k = -1;
  while (lo <= hi) {
    const long mid = lo + (hi - lo) / 2;
    if (s == e[mid]) {
      k = mid;
      break;
    }
    if (s < e[mid]) {
      hi = mid - 1;
    } else if (mid < hi && s < e[mid + 1]) {
      k = mid;
      break;
    } else if (mid == hi) {
      k = mid;
      break;
    } else {
      lo = mid + 1;
    }
  }
  // A negative s leaves k at -1; a k on the last entry has no following chord.
  if (k < 0 || k + 1 >= n) return std::nullopt;
  const double chord = e[k + 1] - e[k];
  // A chord of zero length has no interpolation: the sample's own parameter.
  if (chord == 0) return static_cast<double>(k) / static_cast<double>(n - 1);
  return ((s - e[k]) / chord + static_cast<double>(k)) / static_cast<double>(n - 1);
}

}  // namespace zelvar::bezier

namespace zelvar::cubic {

static constexpr double pi = 3.141592653589793;

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
// first.
static double cbrt_real(double x) { return x < 0 ? -std::pow(-x, 1.0 / 3) : std::pow(x, 1.0 / 3); }

std::vector<double> unit_interval_roots(double a, double b, double c, double d) {
  std::vector<double> roots;
  if (std::fabs(a) < 1e-10) {
    if (std::fabs(b) < 1e-10) {
      if (!(std::fabs(c) < 1e-10)) roots.push_back(-d / c);
    } else {
      const double D = c * c - 4 * b * d;
      if (D >= 0) {
        roots.push_back((-c + std::sqrt(D)) / (2 * b));
        roots.push_back((-c - std::sqrt(D)) / (2 * b));
      }
    }
  } else {
    // Dividing by a and shifting t by g / 3 removes the square term, leaving x^3 + p x + q; each
    // root below subtracts g / 3 to undo the shift.
    const double g = b / a;
    const double p = (3 * (c / a) - g * g) / 3;
    const double q = (2 * g * g * g - 9 * g * (c / a) + 27 * (d / a)) / 27;
    const double delta = std::pow(p / 3, 3) + std::pow(q / 2, 2);
    // Three distinct real roots, found with cosines because Cardano's formula would need complex
    // numbers. Here p is negative, so rho is real and positive. For t^3 - 1.5 t^2 + 0.5 t, p is
    // -0.25 and q is 0, giving 1, 0 and 0.5 up to rounding.
    if (delta < 0) {
      const double rho = std::sqrt(std::pow(-p / 3, 3));
      double arg = -q / (2 * rho);
      arg = arg > 1 ? 1 : arg < -1 ? -1 : arg;
      const double phi = std::acos(arg);
      const double u = 2 * cbrt_real(rho);
      roots.push_back(u * std::cos(phi / 3) - g / 3);
      roots.push_back(u * std::cos((2 * pi + phi) / 3) - g / 3);
      roots.push_back(u * std::cos((4 * pi + phi) / 3) - g / 3);
    } else if (delta > 0) {
      roots.push_back(cbrt_real(-q / 2 + std::sqrt(delta)) - cbrt_real(q / 2 + std::sqrt(delta)) -
                      g / 3);
    } else if (delta == 0) {
      const double o = cbrt_real(-q / 2);
      roots.push_back(2 * o - g / 3);
      roots.push_back(-o - g / 3);
    }
  }
  std::vector<double> kept;
  for (double t : roots)
    if (t >= 0 && t <= 1) kept.push_back(t);
  return kept;
}

}  // namespace zelvar::cubic
