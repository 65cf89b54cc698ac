#include <gtest/gtest.h>

#include <limits>

#include "paint/draw.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

using namespace writepdf::draw;
using gir::subpath;

subpath line(matrix::point a, matrix::point b) { return gir::moveto{a, gir::segments{{gir::lineto{b}}, false}}; }

css::box::radius len(double h, double v) { return {css::box::radius_length{h}, css::box::radius_length{v}}; }
css::box::radius pct(double p) { return {css::box::radius_percent{p}, css::box::radius_percent{p}}; }

TEST(Draw, StyledStrokesFitTheirPatterns) {
  // Dashed, w = 2 over 100: n = floor(94 / 10) = 9 periods and one more
  // dash; the gap grows to 4 + 4/9, so both ends fall on a dash.
  EXPECT_EQ(write_form(stroke_styled(stroke_line_style::dashed, {line({0, 0}, {100, 0})}, 2, 100, 0)),
            "2.0000 w\n0 J\n0 j\n[6.0000 4.4444] 0 d\n0.0000 0.0000 m\n100.0000 0.0000 l\nS\n[] 0 d\n");
  // Shorter than a dash and a period: the plain pattern [3w, 2w].
  EXPECT_EQ(fit_gap(10, 6, 4), 4);
  // Dotted, w = 3 over 100: 17 dots 6.25 apart with round caps; the line
  // is lengthened by w/2 so that the last dot lies inside it.
  EXPECT_EQ(write_form(stroke_styled(stroke_line_style::dotted, {line({0, 0}, {100, 0})}, 3, 100, 0)),
            "3.0000 w\n1 J\n[0.0000 6.2500] 0 d\n0.0000 0.0000 m\n101.5000 0.0000 l\nS\n[] 0 d\n");
  EXPECT_DOUBLE_EQ(fit_gap(100, 0, 6), 6.25);
  // The phase is the offset modulo the period.
  EXPECT_EQ(write_form(stroke_styled(stroke_line_style::solid, {line({0, 0}, {1, 0})}, 1, 1, 7)),
            "1.0000 w\n0 J\n0 j\n[] 0 d\n0.0000 0.0000 m\n1.0000 0.0000 l\nS\n");
  EXPECT_NE(write_form(stroke_styled(stroke_line_style::dashed, {line({0, 0}, {1, 0})}, 1, 1, 7)).find("] 2 d\n"),
            std::string::npos);
  // No length to fit, no width: plain results, never a NaN.
  EXPECT_EQ(fit_gap(std::numeric_limits<double>::infinity(), 3, 2), 2);
  EXPECT_EQ(fit_gap(5, 0, 0), 0);
  EXPECT_EQ(write_form(dash_equal_stroke(line({0, 0}, {4, 0}), 2)),
            "2.0000 w\n0 J\n[2.0000] 0 d\n0.0000 0.0000 m\n4.0000 0.0000 l\nS\n[] 0 d\n");
}

TEST(Draw, ExtendingSubpathEnds) {
  EXPECT_EQ(extend_subpath_end(line({0, 0}, {0, -10}), 2), line({0, 0}, {0, -12}));
  EXPECT_EQ(extend_subpath_end(line({5, 0}, {0, 0}), 2), line({5, 0}, {-2, 0}));
  // Diagonal lines, points, closed and rectangular subpaths stay as given.
  for (const subpath& s : {line({0, 0}, {3, 4}), line({1, 1}, {1, 1}), subpath{gir::rect{{0, 0}, 1, 1}},
                           subpath{gir::moveto{{0, 0}, gir::segments{{gir::lineto{{5, 0}}}, true}}}})
    EXPECT_EQ(extend_subpath_end(s, 2), s);
  // A curve is extrapolated past its end, about d further on.
  subpath quarter = gir::moveto{{0, 0}, gir::segments{{gir::curveto{{0, 5.52}, {4.48, 10}, {10, 10}}}, false}};
  auto out = std::get<gir::segments>(std::get<gir::moveto>(extend_subpath_end(quarter, 1)).segs);
  const auto end = std::get<gir::curveto>(out.ops.back()).end;
  EXPECT_NEAR(end.x, 11, 0.1);
  EXPECT_NEAR(end.y, 10, 0.1);
}

TEST(Draw, Circles) {
  EXPECT_EQ(write_form(gir::fill_nonzero_subpath(make_circle_subpath({10, 10}, 2))),
            "12.0000 10.0000 m\n12.0000 11.1040 11.1040 12.0000 10.0000 12.0000 c\n"
            "8.8960 12.0000 8.0000 11.1040 8.0000 10.0000 c\n8.0000 8.8960 8.8960 8.0000 10.0000 8.0000 c\n"
            "11.1040 8.0000 12.0000 8.8960 12.0000 10.0000 c\nf\n");
}

css::box::borders radii(css::box::radius r) {
  css::box::borders b;
  b.borders_border_top_left_radius = b.borders_border_top_right_radius = b.borders_border_bottom_right_radius =
      b.borders_border_bottom_left_radius = r;
  return b;
}

corners box(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y - h}, {x, y - h}}; }

TEST(Draw, CornerRadii) {
  // Percentages against the box; a spread grows small radii less.
  EXPECT_EQ(corner_radii(pct(10), 200, 50, 0), std::make_pair(20.0, 5.0));
  EXPECT_EQ(corner_radii({css::box::radius_percent_plus_length{10, -30}, css::box::radius_length{-2}}, 200, 50, 0),
            std::make_pair(0.0, 0.0));
  auto [h, v] = corner_radii(len(5, 5), 100, 100, 10);
  EXPECT_DOUBLE_EQ(h, 13.75);
  EXPECT_DOUBLE_EQ(v, 13.75);
  EXPECT_EQ(corner_radii(len(20, 20), 100, 100, 10), std::make_pair(30.0, 30.0));

  // 60% on every corner of a 100 x 100 box overlaps: all shrink to 50.
  const corners outer = box(0, 100, 100, 100);
  auto arcs = corner_arcs(radii(pct(60)), outer, 100, 100, 0, outer);
  ASSERT_TRUE(arcs[0] && arcs[1] && arcs[2] && arcs[3]);
  EXPECT_EQ(arcs[0]->start, (matrix::point{0, 50}));
  EXPECT_EQ(arcs[0]->end, (matrix::point{50, 100}));
  EXPECT_EQ(arcs[2]->start, (matrix::point{100, 50}));
  EXPECT_EQ(arcs[2]->end, (matrix::point{50, 0}));

  // Inset by the radius on one axis: that corner turns square.
  auto inset = corner_arcs(radii(len(10, 10)), outer, 100, 100, 0, box(10, 98, 80, 96));
  EXPECT_FALSE(inset[0]);
  auto inner = corner_arcs(radii(len(10, 10)), outer, 100, 100, 0, box(4, 96, 92, 92));
  ASSERT_TRUE(inner[0]);
  EXPECT_EQ(inner[0]->start, (matrix::point{4, 90}));
  EXPECT_EQ(inner[0]->end, (matrix::point{10, 96}));
}

TEST(Draw, SquareCornersHaveNoArcs) {
  // A corner with a radius 0 has no arc whatever the size and spread, a
  // NaN size or spread included; but while another corner has both radii,
  // the square one still shrinks it along the side they share.
  const corners outer = box(0, 100, 100, 100);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct square_case {
    css::box::radius r;
    double size, spread;
  };
  for (const auto& [r, size, spread] : {square_case{len(0, 0), 100, 0}, square_case{len(-0.0, 0), 100, 5},
                                        square_case{pct(0), nan, 0}, square_case{pct(0), 100, nan},
                                        square_case{{css::box::radius_length{0}, css::box::radius_percent{0}}, 100, -3},
                                        square_case{len(80, 0), 100, 10}, square_case{{css::box::radius_percent{30},
                                                                                        css::box::radius_length{0}},
                                                                                       nan, 0}}) {
    const auto arcs = corner_arcs(radii(r), outer, size, size, spread, outer);
    EXPECT_FALSE(arcs[0] || arcs[1] || arcs[2] || arcs[3]);
  }
  css::box::borders b;
  b.borders_border_top_left_radius = len(80, 0);
  b.borders_border_top_right_radius = len(80, 80);
  const auto arcs = corner_arcs(b, outer, 100, 100, 0, outer);
  EXPECT_FALSE(arcs[0]);
  ASSERT_TRUE(arcs[1]);
  EXPECT_EQ(arcs[1]->start, (matrix::point{50, 100}));
  EXPECT_EQ(arcs[1]->end, (matrix::point{100, 50}));
}

TEST(Draw, RoundedRectangles) {
  const corners outer = box(0, 100, 100, 50);
  EXPECT_EQ(rounded_rect(css::box::borders{}, outer, 100, 50, 0, outer), subpath(gir::rect{{0, 50}, 100, 50}));
  css::box::borders b;
  b.borders_border_top_left_radius = len(10, 10);
  EXPECT_EQ(write_form(gir::fill_nonzero_subpath(rounded_rect(b, outer, 100, 50, 0, outer))),
            "0.0000 90.0000 m\n0.0000 95.5200 4.4800 100.0000 10.0000 100.0000 c\n100.0000 100.0000 l\n"
            "100.0000 50.0000 l\n0.0000 50.0000 l\nh\nf\n");
}

}  // namespace
}  // namespace zelvar::paint_test
