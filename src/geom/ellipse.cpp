/*
 * Builds axis-aligned ellipse quarters by scaling and moving a table of unit-circle control
 * points, and computes arcs in centre form. One arc routine rounds a corner from its three points,
 * the other converts an SVG endpoint arc. Both report angles in radians together with a direction
 * flag.
 */
#include "geom/ellipse.h"

#include <cmath>

#include "base/abort.h"

namespace zelvar::ellipse {

namespace {
constexpr double k = 0.552;
// Four quarters share their end points, and the first point is repeated last so that the fourth
// quarter can be read without wrapping the index.
constexpr point unit_circle[13] = {{1, 0},  {1, k},   {k, 1},   {0, 1},  {-k, 1},
                                   {-1, k}, {-1, 0},  {-1, -k}, {-k, -1}, {0, -1},
                                   {k, -1}, {1, -k},  {1, 0}};
}  // namespace

std::vector<point> ellipse_points(point c, double rx, double ry) {
  const matrix::matrix m{rx, 0, 0, ry, c.x, c.y};
  std::vector<point> out;
  out.reserve(13);
  for (const point& p : unit_circle) out.push_back(matrix::transform_point(m, p));
  return out;
}

c_curve make_ellipse(point c, ellipse_quadrant q, double rx, double ry) {
  const std::vector<point> p = ellipse_points(c, rx, ry);
  if (p.size() != 13) abort::abort("make_ellipse: 13 points required.");
  // Reads the quarter backwards, against the table's order. Quadrant 0 uses entries 3, 2, 1, 0 and
  // so runs from (0, 1) to (1, 0) on the unit circle; quadrant 3 starts at entry 12.
  const int hi = 3 * (static_cast<int>(q) + 1);
  return {p[hi], p[hi - 1], p[hi - 2], p[hi - 3]};
}

}  // namespace zelvar::ellipse

namespace zelvar::svg::arc_geometry {

namespace {
constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;

// Rounding can push a cosine slightly past 1 or -1, where std::acos would return NaN.
double clamp_unit(double x) { return x > 1 ? 1 : x < -1 ? -1 : x; }
}  // namespace

std::optional<arc> arc_to(point p0, point p1, point p2, double r) {
  if (p1 == p0 || p1 == p2) return std::nullopt;
  const double d1x = p1.x - p0.x, d1y = p1.y - p0.y;
  const double hx = p2.x - p0.x, hy = p2.y - p0.y;
  const double dot = hx * d1x + hy * d1y;
  // Equality in the Cauchy-Schwarz inequality means that p0, p1 and p2 lie on one line, which
  // leaves no corner to round.
  if (dot * dot == (hx * hx + hy * hy) * (d1x * d1x + d1y * d1y)) return std::nullopt;
  const double a1 = std::atan2(d1y, d1x);
  const double a2 = std::atan2(p2.y - p1.y, p2.x - p1.x);
  // The radius to a tangent point is perpendicular to its segment, hence the quarter turn. The
  // centre lies on the bisector at distance r / cos(half) from p1. For (0,0), (1,0), (1,1) and r =
  // 1, the centre is (0,1) and the angles run from -pi/2 to 0.
  const double s = a1 - half_pi, e = a2 - half_pi;
  const double half = (e - s) / 2, m = s + half;
  // When the two headings differ by more than pi, w turns negative and dir points the other way,
  // so the two signs cancel in the centre.
  const double w = r / std::cos(half);
  const point dir{std::cos(m), std::sin(m)};
  // The sign of the cross product tells which way the corner turns; for the opposite turn the
  // centre changes sides and both angles shift by pi.
  if (d1x * (p2.y - p1.y) - d1y * (p2.x - p1.x) > 0)
    return arc{{p1.x - w * dir.x, p1.y - w * dir.y}, r, r, 0, s, e, true};
  return arc{{p1.x + w * dir.x, p1.y + w * dir.y}, r, r, 0, s + pi, e + pi, false};
}

std::pair<command, bool> endpoint_to_centre(point start, point end, bool large_arc, bool sweep,
                                            double rx, double ry, double phi) {
  if (end == start) return {command_ops::lineto{start}, false};
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // The squares are tested too because they serve as divisors below.
  if (rx == 0 || ry == 0 || rx * rx == 0 || ry * ry == 0 || !std::isfinite(rx * rx) ||
      !std::isfinite(ry * ry))
    return {command_ops::lineto{end}, false};
  const double co = std::cos(phi), si = std::sin(phi);
  const double ax = (start.x - end.x) / 2, ay = (start.y - end.y) / 2;
  const double x1 = co * ax + si * ay, y1 = co * ay - si * ax;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // Radii too small to span both end points grow by the same factor until they just reach, keeping
  // their ratio.
  if (!(lambda <= 1)) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double L = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  const double N = rx * rx * ry * ry - L;
  // After such scaling N should be 0 but may round below it, so it is held at 0 before the root.
  double factor = L == 0 ? std::sqrt(std::fmax(N, 0)) : std::sqrt(std::fmax(N / L, 0));
  if (large_arc == sweep) factor = -factor;
  const double cxp = factor * rx * y1 / ry, cyp = -factor * ry * x1 / rx;
  const point centre{co * cxp - si * cyp + (start.x + end.x) / 2,
                     si * cxp + co * cyp + (start.y + end.y) / 2};
  const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
  const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  const double ulen = std::hypot(ux, uy), vlen = std::hypot(vx, vy);
  double theta1 = std::acos(clamp_unit(ulen == 0 ? ux : ux / ulen));
  if (uy < 0) theta1 = -theta1;
  const double uv = ux * vx + uy * vy;
  double dtheta = std::acos(clamp_unit(ulen * vlen == 0 ? uv : uv / (ulen * vlen)));
  if (ux * vy - uy * vx < 0) dtheta = -dtheta;
  // Moves the sweep angle to the side the flag asks for. A half circle measures pi, which stays pi
  // with sweep set and becomes -pi without it.
  if (!sweep && dtheta > 0) dtheta -= 2 * pi;
  if (sweep && dtheta < 0) dtheta += 2 * pi;
  const bool warn = L == 0 || ulen == 0 || ulen * vlen == 0;
  return {command_ops::arc_to{arc{centre, rx, ry, phi, theta1, theta1 + dtheta, sweep}}, warn};
}

}  // namespace zelvar::svg::arc_geometry
