#include <limits>
#include <gtest/gtest.h>

#include <cmath>

#include "geom/bezier.h"
#include "paint/background.h"
#include "paint/wavy.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

using namespace writepdf::wavy;

std::vector<gir::path_segment_op> ops_of(const gir::subpath& s) {
  return std::get<gir::segments>(std::get<gir::moveto>(s).segs).ops;
}

// Points along the wave, curve by curve.
std::vector<matrix::point> sample(const gir::subpath& s) {
  const auto& m = std::get<gir::moveto>(s);
  std::vector<matrix::point> out;
  matrix::point at = m.start;
  for (const auto& op : ops_of(s)) {
    const auto& c = std::get<gir::curveto>(op);
    const auto k = bezier::coeffs_from_points(at, c.control1, c.control2, c.end);
    for (int i = 0; i <= 64; ++i) out.push_back(bezier::point_at(k, i / 64.0));
    at = c.end;
  }
  return out;
}

TEST(Wavy, ShapeAndPhase) {
  const wavy_params p{8, 2 * std::sqrt(3.0) * 1.5};
  // Stays within the amplitude of 1.5.
  for (const auto& q : sample(wavy_subpath(p, 0, 0, 40, 10))) EXPECT_LE(std::abs(q.y - 10), 1.5 + 1e-9);
  // Two whole periods and the third cut at 0.5.
  auto segs = wavy_segments(p, 0, 20, 0);
  ASSERT_TRUE(segs);
  ASSERT_EQ(segs->size(), 3u);
  EXPECT_EQ(std::get<gir::curveto>((*segs)[2]).end,
            bezier::split_at({matrix::point{16, 0}, {20, p.cp_dist}, {20, -p.cp_dist}, {24, 0}}, 0.5).first[3]);
  // Pieces with one origin join into the same wave as one piece.
  auto first = wavy_subpath(p, 0, 0, 16, 0), second = wavy_subpath(p, 0, 16, 40, 0);
  auto whole = wavy_subpath(p, 0, 0, 40, 0);
  auto joined = ops_of(first);
  for (const auto& op : ops_of(second)) joined.push_back(op);
  EXPECT_EQ(joined, ops_of(whole));
  // A piece inside one period: the part between parameters 3/8 and 5/8.
  auto piece = wavy_subpath(p, 0, 3, 5, 0);
  const bezier::curve period{matrix::point{0, 0}, {4, p.cp_dist}, {4, -p.cp_dist}, {8, 0}};
  const auto after = bezier::split_at(period, 3.0 / 8).second;
  EXPECT_EQ(std::get<gir::moveto>(piece).start, after[0]);
  EXPECT_EQ(std::get<gir::curveto>(ops_of(piece).at(0)).end, bezier::split_at(after, 2.0 / 5).first[3]);
  // Nothing to draw: the moveto alone.
  EXPECT_TRUE(ops_of(wavy_subpath(p, 10, 10, 10, 0)).empty());
  EXPECT_FALSE(wavy_segments(p, 5, 5, 0));
  EXPECT_FALSE(wavy_segments(p, 0, std::numeric_limits<double>::infinity(), 0));
}

TEST(Wavy, HairThinPeriodsAreWidened) {
  // A period of 1e-9 (a hostile underline thickness) is drawn 0.5 long.
  auto segs = wavy_segments({1e-9, 1}, 0, 100, 0);
  ASSERT_TRUE(segs);
  EXPECT_EQ(segs->size(), 200u);
  EXPECT_EQ(wavy_segments({-3, 1}, 0, 1, 0)->size(), 2u);
}

namespace bg = writepdf::background;
namespace box = css::box;
using rs = box::repeat_style_component;

bg::layer_geometry layer(rs x, rs y, bg::size image, bg::rect_area area) {
  bg::layer_geometry g;
  g.positioning = g.painting = area;
  g.image = image;
  g.position_x = box::bg_position_min<box::bg_length>{};
  g.position_y = box::bg_position_min<box::bg_length>{};
  g.repeat = {x, y};
  return g;
}

TEST(BackgroundLayout, RepeatStyles) {
  // Drawn once: no-repeat both ways, or space with room for one image.
  EXPECT_EQ(bg::layout_layer(layer(rs::no_repeat, rs::no_repeat, {50, 40}, {10, 200, 300, 100})),
            bg::draw_bg(bg::draw_untiled_bg{{10, 200}, {50, 40}}));
  EXPECT_EQ(bg::layout_layer(layer(rs::space, rs::space, {150, 60}, {10, 200, 290, 100})),
            bg::draw_bg(bg::draw_untiled_bg{{10, 200}, {150, 60}}));
  // Space: three images of 100 in 320 step 110 from the left edge.
  auto spaced = std::get<bg::draw_tiled_bg>(bg::layout_layer(layer(rs::space, rs::no_repeat, {100, 50}, {0, 100, 320, 100})));
  EXPECT_DOUBLE_EQ(spaced.step.width, 110);
  EXPECT_DOUBLE_EQ(spaced.origin.x, 0);
  EXPECT_EQ(spaced.area, (bg::area{100, 50, 0, 320}));
  // 299.995 still holds three, with a spacing of -0.0025.
  auto tight = std::get<bg::draw_tiled_bg>(bg::layout_layer(layer(rs::space, rs::no_repeat, {100, 50}, {0, 100, 299.995, 100})));
  EXPECT_NEAR(tight.step.width, 99.9975, 1e-9);
  // Space in y: the origin one spacing above the top, so the first image's
  // top is the area's top.
  auto vertical = std::get<bg::draw_tiled_bg>(bg::layout_layer(layer(rs::no_repeat, rs::space, {50, 100}, {0, 400, 100, 320})));
  EXPECT_DOUBLE_EQ(vertical.step.height, 110);
  EXPECT_DOUBLE_EQ(vertical.origin.y - vertical.step.height + vertical.tile.height, 400);
  // Round: 250 / 100 rounds up to 3 tiles of 83.33; the grid starts where
  // the unrounded image was placed (centred here).
  auto g = layer(rs::round, rs::repeat, {100, 50}, {0, 100, 250, 100});
  g.position_x = box::bg_position_mid{};
  auto round = std::get<bg::draw_tiled_bg>(bg::layout_layer(g));
  EXPECT_NEAR(round.tile.width, 250.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(round.origin.x, 75);
  EXPECT_DOUBLE_EQ(round.tile.height, 50);
  // With an explicit width and an automatic height the ratio is kept...
  g.explicit_size = true, g.width_auto = false, g.ratio = 2;
  EXPECT_NEAR(std::get<bg::draw_tiled_bg>(bg::layout_layer(g)).tile.height, 250.0 / 3 / 2, 1e-9);
  // ...but not when both axes round.
  g.repeat = {rs::round, rs::round};
  EXPECT_DOUBLE_EQ(std::get<bg::draw_tiled_bg>(bg::layout_layer(g)).tile.height, 50);
}

TEST(BackgroundLayout, TinyTilesAndPositions) {
  EXPECT_EQ(bg::layout_layer(layer(rs::repeat, rs::repeat, {0.2, 10}, {0, 100, 100, 100})),
            bg::draw_bg(bg::draw_nothing{}));
  EXPECT_TRUE(std::holds_alternative<bg::draw_tiled_bg>(
      bg::layout_layer(layer(rs::repeat, rs::repeat, {0.24, 10}, {0, 100, 100, 100}))));
  // Rounding the width of an image a million times wider than tall keeps
  // its ratio: the height shrinks below the threshold and the tile is left
  // out like any other that small, instead of tiling at a step of 0.
  auto wide = layer(rs::round, rs::repeat, {100, 50}, {0, 100, 250, 100});
  wide.explicit_size = true, wide.width_auto = false, wide.ratio = 1e6;
  EXPECT_EQ(bg::layout_layer(wide), bg::draw_bg(bg::draw_nothing{}));
  wide.ratio = 100;
  EXPECT_NEAR(std::get<bg::draw_tiled_bg>(bg::layout_layer(wide)).step.height, 250.0 / 3 / 100, 1e-9);
  // A tile or step that is not finite is left out too: no pattern can
  // repeat at an infinite step (the pattern table refuses one).
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(bg::layout_layer(layer(rs::repeat, rs::repeat, {inf, 10}, {0, 100, 100, 100})),
            bg::draw_bg(bg::draw_nothing{}));
  auto tall = layer(rs::repeat, rs::round, {100, 50}, {0, 100, 250, 100});
  tall.explicit_size = true, tall.height_auto = false, tall.ratio = 1e308;
  EXPECT_EQ(bg::layout_layer(tall), bg::draw_bg(bg::draw_nothing{}));
  using L = box::bg_length;
  EXPECT_EQ(bg::bg_position_offset(box::bg_position_max<L>{box::bg_length_length{10}}, 100), 90);
  EXPECT_EQ(bg::bg_position_offset(box::bg_position_length_percent<L>{box::bg_length_percent{25}}, 80), 20);
  EXPECT_EQ(bg::bg_position_offset(box::bg_position_min<L>{box::bg_length_percent_plus_length{50, 5}}, 80), 45);
  EXPECT_EQ(bg::bg_position_offset(box::bg_position_max<L>{}, 80), 80);
}

}  // namespace
}  // namespace zelvar::paint_test
