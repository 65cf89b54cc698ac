/*
 * Checks the curve geometry: cubic Bézier curves, roots of cubics, arc length tables, ellipses
 * built from curves, and two ways of specifying an arc. Fixed cases have results that can be
 * worked out by hand. Seeded random cases check one function against another or against the
 * defining equation, for example extrema against dense samples or roots by putting them back into
 * the cubic. Each such test seeds its own generator, so the tests don't depend on the order in
 * which they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/abort.h"
#include "geom/bezier.h"
#include "geom/ellipse.h"

namespace {

using namespace zelvar;
using matrix::point;

// A symmetric arch that starts at (0,0), peaks at (5,7.5) and ends at (10,0).
const point quarter[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

TEST(Bezier, CoefficientsPointsAndExtremaOfTheArch) {
  // The x coefficients come first, from the cubic term down to the constant, then those of y. For
  // x the cubic term is -0 + 3*0 - 3*10 + 10 = -20 and the square term 3*0 - 6*0 + 3*10 = 30, so
  // x(0.5) = -2.5 + 7.5 = 5.
  const auto k = bezier::coeffs_from_points(quarter[0], quarter[1], quarter[2], quarter[3]);
  EXPECT_EQ(k, (bezier::bezier_coeffs{-20, 30, 0, 0, 0, -30, 30, 0}));
  EXPECT_EQ(bezier::point_at(k, 0.5), (point{5, 7.5}));
  // x' = -60t² + 60t vanishes at both ends; y' = 30 - 60t has the single root 0.5. The comparison
  // includes the order in which the roots are returned.
  const auto [xs, ys] = bezier::extrema_params(quarter[0], quarter[1], quarter[2], quarter[3]);
  EXPECT_EQ(xs, (std::vector<double>{1, 0}));
  EXPECT_EQ(ys, (std::vector<double>{0.5}));
  // Repeated midpoints: the sides give (0,5), (5,10) and (10,5), these give (2.5,7.5) and
  // (7.5,7.5), and their middle (5,7.5) is the point both halves share.
  const auto [a, b] = bezier::split_at({quarter[0], quarter[1], quarter[2], quarter[3]}, 0.5);
  EXPECT_EQ(a, (bezier::curve{point{0, 0}, {0, 5}, {2.5, 7.5}, {5, 7.5}}));
  EXPECT_EQ(b, (bezier::curve{point{5, 7.5}, {7.5, 7.5}, {10, 5}, {10, 0}}));
}

// Random curves: samples stay in the box of end points and extrema and come
// within 1e-6 of its size to each side; split halves meet at point_at; line
// crossings lie on the line.
TEST(Bezier, SeededProperties) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> d(-100, 100), u(0, 1);
  for (int n = 0; n < 100; ++n) {
    const point p[4] = {{d(rng), d(rng)}, {d(rng), d(rng)}, {d(rng), d(rng)}, {d(rng), d(rng)}};
    const auto k = bezier::coeffs_from_points(p[0], p[1], p[2], p[3]);
    // The extrema alone don't bound a curve, since a coordinate that rises throughout has none
    // inside; the end points must be in the box from the start.
    double x0 = std::fmin(p[0].x, p[3].x), x1 = std::fmax(p[0].x, p[3].x);
    double y0 = std::fmin(p[0].y, p[3].y), y1 = std::fmax(p[0].y, p[3].y);
    const auto [xs, ys] = bezier::extrema_params(p[0], p[1], p[2], p[3]);
    for (double t : xs) x0 = std::fmin(x0, bezier::point_at(k, t).x), x1 = std::fmax(x1, bezier::point_at(k, t).x);
    for (double t : ys) y0 = std::fmin(y0, bezier::point_at(k, t).y), y1 = std::fmax(y1, bezier::point_at(k, t).y);
    double sx0 = INFINITY, sx1 = -INFINITY, sy0 = INFINITY, sy1 = -INFINITY;
    for (int i = 0; i <= 10000; ++i) {
      const point q = bezier::point_at(k, i / 10000.0);
      // A sample outside the box means that an extremum was missed. The slack covers rounding.
      ASSERT_GE(q.x, x0 - 1e-9);
      ASSERT_LE(q.x, x1 + 1e-9);
      ASSERT_GE(q.y, y0 - 1e-9);
      ASSERT_LE(q.y, y1 + 1e-9);
      sx0 = std::fmin(sx0, q.x), sx1 = std::fmax(sx1, q.x), sy0 = std::fmin(sy0, q.y), sy1 = std::fmax(sy1, q.y);
    }
    // The opposite check: a box that is too large, say from a parameter outside 0 to 1, leaves a
    // gap to the samples. A curve is flat near an extremum, so a step of 1e-4 misses it by roughly
    // the square of that step, well under 1e-6.
    EXPECT_LE(sx0 - x0, 1e-6 * (x1 - x0) + 1e-9);
    EXPECT_LE(x1 - sx1, 1e-6 * (x1 - x0) + 1e-9);
    EXPECT_LE(sy0 - y0, 1e-6 * (y1 - y0) + 1e-9);
    EXPECT_LE(y1 - sy1, 1e-6 * (y1 - y0) + 1e-9);

    const double t = u(rng);
    const auto [h1, h2] = bezier::split_at({p[0], p[1], p[2], p[3]}, t);
    const point at = bezier::point_at(k, t);
    // The halves must share the very same point, with no tolerance, so that no gap opens between
    // them.
    EXPECT_EQ(h1[3], h2[0]);
    EXPECT_NEAR(h1[3].x, at.x, 1e-9);
    EXPECT_NEAR(h1[3].y, at.y, 1e-9);

    const point l1{d(rng), d(rng)}, l2{d(rng), d(rng)};
    for (double c : bezier::line_crossings(k, l1, l2)) {
      const point q = bezier::point_at(k, c);
      // Cross product over length gives the distance from the line: for (0,0), (10,0) and q =
      // (3,4) it is 40 / 10 = 4. The line counts as endless; q need not lie between l1 and l2.
      const double dist = std::fabs((l2.x - l1.x) * (q.y - l1.y) - (l2.y - l1.y) * (q.x - l1.x)) /
                          std::hypot(l2.x - l1.x, l2.y - l1.y);
      EXPECT_LT(dist, 1e-5) << n;
    }
  }
  const auto k = bezier::coeffs_from_points(quarter[0], quarter[1], quarter[2], quarter[3]);
  // The arch reaches 7.5, so a line at height 20 has no crossing.
  EXPECT_TRUE(bezier::line_crossings(k, {0, 20}, {10, 20}).empty());
}

TEST(Cubic, RootsSolveTheirCubic) {
  // This is (t - 0.5)(t² - t + 0.06), whose other roots are (1 ± √0.76) / 2. They are expected in
  // the solver's own order, which isn't sorted.
  const auto r = cubic::unit_interval_roots(1, -1.5, 0.56, -0.03);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[0], 0.9359, 1e-4);
  EXPECT_NEAR(r[1], 0.0641, 1e-4);
  EXPECT_NEAR(r[2], 0.5, 1e-12);
  // A tiny leading coefficient counts as zero, which leaves t - 0.5 = 0. The true root lies about
  // 1e-13 below 0.5, and this exact comparison would notice that.
  EXPECT_EQ(cubic::unit_interval_roots(1e-12, 0, 1, -0.5), std::vector<double>{0.5});
  EXPECT_TRUE(cubic::unit_interval_roots(0, 1, 0, 1).empty());
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> d(-10, 10);
  for (int n = 0; n < 2000; ++n) {
    const double a = d(rng), b = d(rng), c = d(rng), e = d(rng);
    for (double t : cubic::unit_interval_roots(a, b, c, e)) {
      EXPECT_GE(t, 0);
      EXPECT_LE(t, 1);
      // With t from 0 to 1 no term exceeds its coefficient in size, so the sum of the coefficients
      // is the right scale for the rounding error.
      EXPECT_NEAR(((a * t + b) * t + c) * t + e, 0, 1e-7 * (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(e)));
    }
  }
}

TEST(Bezier, ArcLengthTableAndSearch) {
  // Control points at even thirds make x(t) = 256t. The table has 256 steps plus the leading 0, so
  // entry i must be i, and the length 100.5 falls halfway between two entries.
  const auto k = bezier::coeffs_from_points({0, 0}, {256.0 / 3, 0}, {512.0 / 3, 0}, {256, 0});
  const auto table = bezier::arclengths(k);
  ASSERT_EQ(table.size(), 257u);
  for (int i = 0; i <= 256; ++i) EXPECT_NEAR(table[i], i, 1e-9);
  EXPECT_NEAR(*bezier::search_arclength(table, 100.5), 100.5 / 256, 1e-9);
  EXPECT_EQ(bezier::search_arclength(table, 0), 0.0);
  // The start of the table is found but its total length is not: valid lengths run from 0 up to,
  // but not including, the total.
  EXPECT_FALSE(bezier::search_arclength(table, bezier::total_arclength(table)));
  EXPECT_FALSE(bezier::search_arclength(table, -1));
  EXPECT_FALSE(bezier::search_arclength({}, 1));
  EXPECT_THROW(bezier::total_arclength({}), abort::program_error);
  // A chord of zero length inside the table: the sample's own parameter.
  const bezier::bezier_arclengths flat = {0, 1, 1, 2};
  // Four entries make three steps, so entry i has the parameter i/3. Length 1 is reached at entry
  // 1; interpolating over the flat chord would divide by zero.
  EXPECT_EQ(bezier::search_arclength(flat, 1), 1.0 / 3);
}

TEST(Ellipse, TableAndQuadrants) {
  const auto p = ellipse::ellipse_points({10, 20}, 2, 1);
  // Four curves that share their ends: 1 + 4 * 3 points, the last equal to the first. The handles
  // are 0.552 of the radius long, so p[2].x = 10 + 0.552 * 2 = 11.104.
  ASSERT_EQ(p.size(), 13u);
  EXPECT_EQ(p[0], (point{12, 20}));
  EXPECT_EQ(p[1], (point{12, 20.552}));
  EXPECT_EQ(p[2], (point{11.104, 21}));
  EXPECT_EQ(p[3], (point{10, 21}));
  EXPECT_EQ(p[12], (point{12, 20}));
  // The quadrants run from the top to the right and on to the bottom, so one ends where the next
  // begins.
  EXPECT_EQ(ellipse::make_ellipse({0, 0}, ellipse::ellipse_quadrant::top_right, 1, 1),
            (ellipse::c_curve{{0, 1}, {0.552, 1}, {1, 0.552}, {1, 0}}));
  EXPECT_EQ(ellipse::make_ellipse({0, 0}, ellipse::ellipse_quadrant::bottom_right, 1, 1),
            (ellipse::c_curve{{1, 0}, {1, -0.552}, {0.552, -1}, {0, -1}}));
}

TEST(Arcs, CornerArcs) {
  const double pi = math_angle::pi;
  // The circle of radius 2 touches both legs of the corner, at (8,0) and (10,2), which puts its
  // centre at (8,2) and the angles at -π/2 and 0. Mirroring the last point below reverses the
  // direction.
  const auto a = svg::arc_geometry::arc_to({0, 0}, {10, 0}, {10, 10}, 2);
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->ellipse_center.x, 8, 1e-12);
  EXPECT_NEAR(a->ellipse_center.y, 2, 1e-12);
  EXPECT_NEAR(a->arc_start, -pi / 2, 1e-12);
  EXPECT_NEAR(a->arc_end, 0, 1e-12);
  EXPECT_TRUE(a->clockwise);
  const auto b = svg::arc_geometry::arc_to({0, 0}, {10, 0}, {10, -10}, 2);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->ellipse_center.x, 8, 1e-12);
  EXPECT_NEAR(b->ellipse_center.y, -2, 1e-12);
  EXPECT_NEAR(b->arc_start, pi / 2, 1e-12);
  EXPECT_NEAR(b->arc_end, 0, 1e-12);
  EXPECT_FALSE(b->clockwise);
  // Points on one straight line, or a first leg of zero length, leave no corner to round, and the
  // result is empty.
  EXPECT_FALSE(svg::arc_geometry::arc_to({0, 0}, {10, 0}, {20, 0}, 2));
  EXPECT_FALSE(svg::arc_geometry::arc_to({0, 0}, {0, 0}, {20, 3}, 2));
}

TEST(Arcs, EndpointToCentre) {
  const double pi = math_angle::pi;
  // The end points are 10 apart, so a radius below 5 can't span them. Radius 1 is scaled up to 5
  // and gives the same half circle, without a warning.
  for (double r : {5.0, 1.0}) {
    const auto [cmd, warn] = svg::arc_geometry::endpoint_to_centre({0, 0}, {10, 0}, false, true, r, r, 0);
    const auto* a = std::get_if<svg::command_ops::arc_to>(&cmd);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->arc.ellipse_center.x, 5, 1e-12);
    EXPECT_NEAR(a->arc.ellipse_center.y, 0, 1e-12);
    EXPECT_NEAR(a->arc.arc_rx, 5, 1e-12);
    EXPECT_NEAR(a->arc.arc_start, pi, 1e-12);
    EXPECT_NEAR(a->arc.arc_end, 2 * pi, 1e-12);
    EXPECT_FALSE(warn);
  }
  // Degenerate radii give the straight line to the end.
  for (double r : {0.0, 1e-200, double(INFINITY), double(NAN)}) {
    const auto [cmd, warn] = svg::arc_geometry::endpoint_to_centre({0, 0}, {10, 0}, false, true, r, 5, 0);
    EXPECT_EQ(cmd, (svg::command{svg::command_ops::lineto{{10, 0}}})) << r;
  }
  // Equal end points give a line as well, whatever the radii and flags.
  EXPECT_EQ(svg::arc_geometry::endpoint_to_centre({1, 1}, {1, 1}, true, true, 3, 3, 0).first,
            (svg::command{svg::command_ops::lineto{{1, 1}}}));
  // Seeded: the arc ends on the given points.
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> d(-50, 50), rad(0.5, 60), ang(-pi, pi);
  for (int n = 0; n < 500; ++n) {
    const matrix::point s{d(rng), d(rng)}, e{d(rng), d(rng)};
    // The two low bits of n run through the four combinations of the flags.
    const bool large = n & 1, sweep = n & 2;
    const double phi = ang(rng);
    const auto [cmd, warn] = svg::arc_geometry::endpoint_to_centre(s, e, large, sweep, rad(rng), rad(rng), phi);
    const auto* a = std::get_if<svg::command_ops::arc_to>(&cmd);
    ASSERT_TRUE(a);
    // The point at angle t: taken on the upright ellipse, turned by phi, then moved to the centre.
    auto at = [&](double t) {
      const double x = a->arc.arc_rx * std::cos(t), y = a->arc.arc_ry * std::sin(t);
      return matrix::point{a->arc.ellipse_center.x + std::cos(phi) * x - std::sin(phi) * y,
                           a->arc.ellipse_center.y + std::sin(phi) * x + std::cos(phi) * y};
    };
    const auto ps = at(a->arc.arc_start), pe = at(a->arc.arc_end);
    EXPECT_NEAR(ps.x, s.x, 1e-4);
    EXPECT_NEAR(ps.y, s.y, 1e-4);
    EXPECT_NEAR(pe.x, e.x, 1e-4);
    EXPECT_NEAR(pe.y, e.y, 1e-4);
  }
}

}  // namespace
