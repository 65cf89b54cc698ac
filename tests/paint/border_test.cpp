#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <limits>
#include <string>

#include "paint/border.h"
#include "paint/column_rule.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

using namespace writepdf::border;
using css::box::line_style;
namespace cc = css::color::computed;

const auto opts = metadata::color_options::use_true_black;
const auto off = gir::conversion::color_conversion_off;

css::color::color rgb(double r, double g, double b) { return {cc::rgb{r, g, b}}; }

struct side_spec {
  line_style style;
  double width;
  css::color::color color;
};

// Sides in the order top, right, bottom, left.
css::box::borders borders(side_spec t, side_spec r, side_spec b, side_spec l, double radius = 0) {
  css::box::borders x;
  x.borders_border_top_style = t.style, x.borders_border_top_width = {t.width}, x.borders_border_top_color = t.color;
  x.borders_border_right_style = r.style, x.borders_border_right_width = {r.width},
  x.borders_border_right_color = r.color;
  x.borders_border_bottom_style = b.style, x.borders_border_bottom_width = {b.width},
  x.borders_border_bottom_color = b.color;
  x.borders_border_left_style = l.style, x.borders_border_left_width = {l.width}, x.borders_border_left_color = l.color;
  css::box::radius rr{css::box::radius_length{radius}, css::box::radius_length{radius}};
  x.borders_border_top_left_radius = x.borders_border_top_right_radius = x.borders_border_bottom_right_radius =
      x.borders_border_bottom_left_radius = rr;
  return x;
}
css::box::borders uniform(side_spec s, double radius = 0) { return borders(s, s, s, s, radius); }

std::string paint(const css::box::borders& b, double x = 10, double y = 100, double W = 100, double H = 50) {
  return write_form(paint_box_borders(opts, off, b, x, y, W, H));
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const fill_black = "0 g\n/GS1 gs\n/GS2 gs\n/GS3 gs\n";

TEST(BoxBorders, UniformShortCuts) {
  // Solid: one colour step and one even-odd fill of the outer and inner
  // rectangles (10, 50, 100 x 50) and (12, 52, 96 x 46).
  EXPECT_EQ(paint(uniform({line_style::solid, 2, rgb(0, 0, 0)})),
            std::string(fill_black) +
                "10.0000 50.0000 100.0000 50.0000 re\n12.0000 52.0000 96.0000 46.0000 re\nf*\n");
  // Computed colours that differ but paint the same take it too.
  EXPECT_EQ(paint(borders({line_style::solid, 2, rgb(0, 0, 0)}, {line_style::solid, 2, {cc::rgba{0, 0, 0, 1}}},
                          {line_style::solid, 2, rgb(0, 0, 0)}, {line_style::solid, 2, rgb(0, 0, 0)})),
            paint(uniform({line_style::solid, 2, rgb(0, 0, 0)})));
  // Double: two rings, outer to one third and two thirds to inner.
  EXPECT_EQ(paint(uniform({line_style::double_, 3, rgb(0, 0, 0)})),
            std::string(fill_black) +
                "10.0000 50.0000 100.0000 50.0000 re\n11.0000 51.0000 98.0000 48.0000 re\n"
                "12.0000 52.0000 96.0000 46.0000 re\n13.0000 53.0000 94.0000 44.0000 re\nf*\n");
  // Rounded solid: still one fill of two subpaths.
  const std::string rounded = paint(uniform({line_style::solid, 2, rgb(0, 0, 0)}, 8));
  EXPECT_EQ(count(rounded, "f*\n"), 1u);
  EXPECT_EQ(count(rounded, " m\n"), 2u);
  // Dashed with rounded corners: the middle line stroked with an unfitted
  // [3w 2w] pattern.
  const std::string dashed = paint(uniform({line_style::dashed, 2, rgb(1, 0, 0)}, 8));
  EXPECT_EQ(count(dashed, "S\n"), 1u);
  EXPECT_NE(dashed.find("2.0000 w\n0 J\n0 j\n[6.0000 4.0000] 0 d\n11.0000 92.0000 m\n"), std::string::npos);
  // Dotted with square corners: middle rectangle (2, 2) 96 x 96, each line
  // stopping one dot short of the next corner, the gap fitted to
  // 96 + 2w = 104: 13 gaps of 8. Every corner gets one dot.
  EXPECT_EQ(paint(uniform({line_style::dotted, 4, rgb(0, 0, 0)}), 0, 100, 100, 100),
            "0 G\n/GS1 gs\n/GS2 gs\n/GS3 gs\n4.0000 w\n1 J\n[0.0000 8.0000] 0 d\n"
            "2.0000 98.0000 m\n94.0000 98.0000 l\n98.0000 2.0000 m\n6.0000 2.0000 l\nS\n"
            "2.0000 2.0000 m\n2.0000 94.0000 l\n98.0000 98.0000 m\n98.0000 6.0000 l\nS\n[] 0 d\n");
}

TEST(BoxBorders, NothingToPaint) {
  const auto none = uniform({line_style::none, 5, rgb(0, 0, 0)});
  EXPECT_TRUE(gir::is_empty(paint_box_borders(opts, off, none, 0, 0, 10, 10)));
  EXPECT_TRUE(gir::is_empty(paint_box_borders(opts, off, uniform({line_style::solid, 5, {cc::transparent{}}}), 0, 0, 10, 10)));
  EXPECT_TRUE(gir::is_empty(paint_box_borders(opts, off, uniform({line_style::dashed, 5, {cc::rgba{1, 0, 0, 0}}}), 0, 0, 10, 10)));
}

// The quick answer for a box without borders looks at each side's style:
// any one side that draws must be enough to paint, whatever the others are.
TEST(BoxBorders, OneDrawingSideIsEnough) {
  const side_spec off_sides[] = {{line_style::none, 5, rgb(0, 0, 0)}, {line_style::hidden, 5, rgb(0, 0, 0)}};
  const side_spec solid{line_style::solid, 5, rgb(0, 0, 0)}, hidden{line_style::hidden, 5, rgb(0, 0, 0)};
  for (int which = 0; which < 4; ++which)
    for (const auto& rest : off_sides) {
      SCOPED_TRACE("side " + std::to_string(which) + (rest.style == line_style::none ? ", others none" : ", others hidden"));
      const auto with = [&](const side_spec& one) {
        std::array<side_spec, 4> s{rest, rest, rest, rest};
        s[static_cast<std::size_t>(which)] = one;
        return paint_box_borders(opts, off, borders(s[0], s[1], s[2], s[3]), 0, 0, 10, 10);
      };
      EXPECT_FALSE(gir::is_empty(with(solid)));
      EXPECT_TRUE(gir::is_empty(with(hidden)));
    }
}

TEST(BoxBorders, GeneralCase) {
  // Only the left side in another colour: left stays alone; top, right and
  // bottom merge into one shape.
  const std::string merged = paint(borders({line_style::solid, 2, rgb(0, 0, 0)}, {line_style::solid, 2, rgb(0, 0, 0)},
                                           {line_style::solid, 2, rgb(0, 0, 0)}, {line_style::solid, 2, rgb(1, 0, 0)}));
  EXPECT_EQ(count(merged, "f\n"), 2u);
  EXPECT_EQ(merged,
            "1.0000 0.0000 0.0000 rg\n/GS1 gs\n/GS2 gs\n/GS3 gs\n"
            "10.0000 50.0000 m\n10.0000 100.0000 l\n12.0000 98.0000 l\n12.0000 52.0000 l\nh\nf\n"
            "0 g\n10.0000 100.0000 m\n110.0000 100.0000 l\n110.0000 50.0000 l\n10.0000 50.0000 l\n"
            "12.0000 52.0000 l\n108.0000 52.0000 l\n108.0000 98.0000 l\n12.0000 98.0000 l\nh\nf\n");
  // A side of style none counts as width 0: the top side meets the left
  // edge's outer corner.
  const std::string no_left = paint(borders({line_style::solid, 2, rgb(0, 0, 0)}, {line_style::dashed, 2, rgb(0, 0, 0)},
                                            {line_style::dashed, 2, rgb(0, 0, 0)}, {line_style::none, 30, rgb(0, 0, 0)}));
  EXPECT_NE(no_left.find("10.0000 100.0000 m\n110.0000 100.0000 l\n108.0000 98.0000 l\n10.0000 98.0000 l\nh\nf\n"),
            std::string::npos);
  // Dashed top and bottom with solid sides: each side on its own.
  const std::string mixed = paint(borders({line_style::dashed, 2, rgb(0, 0, 0)}, {line_style::solid, 2, rgb(0, 0, 0)},
                                          {line_style::dashed, 2, rgb(0, 0, 0)}, {line_style::solid, 2, rgb(0, 0, 0)}));
  EXPECT_EQ(count(mixed, "S\n"), 2u);
  EXPECT_EQ(count(mixed, "f\n"), 2u);
}

TEST(BorderSides, ShadedStyles) {
  const auto c = rgb(0.2, 0.4, 0.6);
  // Inset: top and left dark, bottom and right light; with square corners
  // left joins top and right joins bottom.
  const std::string inset = paint(uniform({line_style::inset, 2, c}));
  EXPECT_EQ(count(inset, "f\n"), 2u);
  EXPECT_NE(inset.find("0.1000 0.2000 0.3000 rg\n"), std::string::npos);
  EXPECT_NE(inset.find("0.6000 0.7000 0.8000 rg\n"), std::string::npos);
  // CMYK has no shades: one colour all round.
  const std::string cmyk = paint(uniform({line_style::inset, 2, {cc::cmyk{0, 0, 0, 1}}}));
  EXPECT_EQ(count(cmyk, " k\n"), 1u);
  // Groove: two fills a side, the outer half first in the dark shade.
  const std::string groove = paint(borders({line_style::groove, 4, c}, {line_style::none, 0, c}, {line_style::none, 0, c},
                                           {line_style::none, 0, c}));
  EXPECT_EQ(groove,
            "0.1000 0.2000 0.3000 rg\n/GS1 gs\n/GS2 gs\n/GS3 gs\n10.0000 98.0000 100.0000 2.0000 re\nf\n"
            "0.6000 0.7000 0.8000 rg\n10.0000 96.0000 100.0000 2.0000 re\nf\n");
}

TEST(BorderSides, DottedAndDashedCorners) {
  // A dotted top side between square corners runs from start + h to
  // end - h on the middle line, fitted to that length.
  const std::string top = paint(borders({line_style::dotted, 2, rgb(0, 0, 0)}, {line_style::solid, 2, rgb(1, 0, 0)},
                                        {line_style::solid, 2, rgb(1, 0, 0)}, {line_style::solid, 2, rgb(1, 0, 0)}));
  EXPECT_NE(top.find("11.0000 99.0000 m\n110.0000 99.0000 l\nS\n"), std::string::npos);

  // Rounded corners with zero-width neighbours: the stroke stops at the
  // straight part and each corner arc gets shrinking dots, none below 0.125.
  const auto dotted = borders({line_style::dotted, 4, rgb(0, 0, 0)}, {line_style::none, 0, rgb(0, 0, 0)},
                              {line_style::none, 0, rgb(0, 0, 0)}, {line_style::none, 0, rgb(0, 0, 0)}, 20);
  const auto rects = segment_rects(dotted, {0, 100}, 100, 100);
  auto arcs = [&](std::size_t k) { return writepdf::draw::corner_arcs(dotted, rects[0], 100, 100, 0, rects[k]); };
  ASSERT_TRUE(arcs(0)[1] && arcs(2)[1]);
  auto dots = corner_dots(*arcs(0)[1], *arcs(2)[1], 2);
  ASSERT_TRUE(dots);
  EXPECT_GE(dots->size(), 2u);
  for (std::size_t k = 0; k < dots->size(); ++k) {
    EXPECT_GE((*dots)[k].radius, 0.125);
    if (k > 0) {
      EXPECT_LE((*dots)[k].radius, (*dots)[k - 1].radius + 1e-9);
    }
  }
  const std::string text = paint(dotted, 0, 100, 100, 100);
  EXPECT_NE(text.find(" c\nf\n"), std::string::npos);  // the dots, filled before the stroke
  EXPECT_EQ(count(text, "S\n"), 1u);

  // A dashed path along the middle line with two shared arcs counts each
  // arc half.
  open_path p{{bp_lineto{{0, 0}}, bp_curveto{{0, 5.52}, {4.48, 10}, {10, 10}, true}, bp_lineto{{30, 10}}}};
  const double arc = border_path_length(open_path{{bp_lineto{{0, 0}}, bp_curveto{{0, 5.52}, {4.48, 10}, {10, 10}, false}}});
  EXPECT_NEAR(border_path_length(p), arc / 2 + 20, 1e-9);
}

TEST(BorderPaths, Outlines) {
  const border_path outer{std::nullopt, {0, 10}, {100, 10}, std::nullopt};
  const border_path inner{std::nullopt, {2, 8}, {98, 8}, std::nullopt};
  EXPECT_EQ(write_form(gir::fill_nonzero_subpath(convert_border_path_to_subpath(edge_path(which_border::top_border, outer, inner)))),
            "0.0000 10.0000 m\n100.0000 10.0000 l\n98.0000 8.0000 l\n2.0000 8.0000 l\nh\nf\n");
  // Lined-up edges make a rectangle from the inner start to the outer end.
  const border_path flush{std::nullopt, {0, 8}, {100, 8}, std::nullopt};
  EXPECT_EQ(edge_path(which_border::top_border, outer, flush), draw_border_path(rect_path{{0, 8}, {100, 10}}));
  // An outer arc with a square inner corner: the arc outgoing, the corner
  // point incoming.
  const ellipse::c_curve a{{0, 5}, {0, 7.76}, {2.24, 10}, {5, 10}};
  auto p = std::get<closed_path>(edge_path(which_border::top_border, {a, {0, 10}, {100, 10}, std::nullopt}, inner));
  EXPECT_EQ(p.outgoing.size(), 3u);
  EXPECT_EQ(p.incoming, (std::vector<border_path_op>{bp_lineto{{2, 8}}, bp_lineto{{98, 8}}}));
  // A line the arc misses leaves it whole.
  EXPECT_EQ(split_arc_at_line({50, 50}, {60, 50}, keep_split_arc::before, a), a);
  auto cut = split_arc_at_line({0, 10}, {5, 5}, keep_split_arc::after, a);
  EXPECT_EQ(cut.end, a.end);
  EXPECT_NEAR(cut.start.x + cut.start.y, 10, 1e-9);
  // Malformed paths are program errors.
  EXPECT_THROW(convert_border_path_to_subpath(open_path{{bp_curveto{}}}), std::exception);
  EXPECT_THROW(border_path_length(open_path{{bp_curveto{}}}), std::exception);
}

TEST(ColumnRules, AsLeftSides) {
  using writepdf::column_rule::paint_column_rule;
  const auto red = rgb(1, 0, 0);
  EXPECT_TRUE(gir::is_empty(paint_column_rule(opts, off, line_style::solid, 0, red, {50, 100}, 80)));
  EXPECT_TRUE(gir::is_empty(paint_column_rule(opts, off, line_style::hidden, 2, red, {50, 100}, 80)));
  EXPECT_TRUE(gir::is_empty(paint_column_rule(opts, off, line_style::solid, 2, {cc::transparent{}}, {50, 100}, 80)));
  // Double, 3 wide: the left and right thirds, 1 pt each with a 1 pt gap.
  EXPECT_EQ(write_form(paint_column_rule(opts, off, line_style::double_, 3, red, {50, 100}, 80)),
            "1.0000 0.0000 0.0000 rg\n/GS1 gs\n/GS2 gs\n/GS3 gs\n48.5000 20.0000 1.0000 80.0000 re\nf\n"
            "50.5000 20.0000 1.0000 80.0000 re\nf\n");
  // Groove: left half dark, right half light.
  EXPECT_EQ(write_form(paint_column_rule(opts, off, line_style::groove, 2, rgb(0.2, 0.4, 0.6), {50, 100}, 80)),
            "0.1000 0.2000 0.3000 rg\n/GS1 gs\n/GS2 gs\n/GS3 gs\n49.0000 20.0000 1.0000 80.0000 re\nf\n"
            "0.6000 0.7000 0.8000 rg\n50.0000 20.0000 1.0000 80.0000 re\nf\n");
  // Dotted, 2 wide and 100 long: dots centred from 1 to 99, gap 98 / 24.
  EXPECT_EQ(write_form(paint_column_rule(opts, off, line_style::dotted, 2, red, {50, 100}, 100)),
            "1.0000 0.0000 0.0000 RG\n/GS1 gs\n/GS2 gs\n/GS3 gs\n2.0000 w\n1 J\n[0.0000 4.0833] 0 d\n"
            "50.0000 1.0000 m\n50.0000 100.0000 l\nS\n[] 0 d\n");
}

}  // namespace
}  // namespace zelvar::paint_test

namespace zelvar::paint_test {
namespace {

TEST(BoxBorders, HostileSizesFinish) {
  // Extreme radii, widths and boxes: every style paints something finite
  // or nothing, and returns.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double values[] = {0, 1e-9, 1e12, -5, inf, nan};
  const line_style styles[] = {line_style::dotted, line_style::dashed, line_style::solid, line_style::groove};
  for (double radius : {0.0, 1e12, nan})
    for (double width : values)
      for (line_style s : styles) {
        const auto b = borders({s, width, rgb(0, 0, 0)}, {line_style::dotted, 3, rgb(1, 0, 0)},
                               {s, width, rgb(0, 0, 0)}, {line_style::double_, 1e6, rgb(0, 0, 1)}, radius);
        EXPECT_NO_THROW(write_form(paint_box_borders(opts, off, b, 0, 1e6, 1e6, 1e6)));
      }
}

}  // namespace
}  // namespace zelvar::paint_test
