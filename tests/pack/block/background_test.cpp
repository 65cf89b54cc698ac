/*
 * Checks against hand-worked numbers how a background image is sized, which rectangle it is
 * positioned in, and what rotation and matrices do to rectangles. The tests share no state.
 * Positions name a top-left corner and y grows upwards, so a box reaches down from its y by its
 * height.
 */
#include "pack/block/background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "pack/block/object_sizing.h"
#include "pack/block/transform.h"

namespace zelvar::pack::background {
namespace {

namespace bx = css::box;
using areas::area;

TEST(Backgrounds, ConcreteSizes) {
  using pair = bx::background_size_pair<bx::bg_length>;
  struct row {
    const char* name;
    bx::background_size0 size;
    intrinsics i;
    double w, h;
  };
  // Width, height, then width over height. The ratio 0 of flat is the case that must not end in a
  // division.
  const intrinsics image{40, 20, 2};
  const intrinsics square{10, 10, 1};
  const intrinsics flat{40, 0, 0};
  // The area is 200 by 100. 50% of 200 is 100, and ratio 2 makes the height 50; 10% of 100 less 30
  // is -20, raised to 0. The square covers at the longer side, 200, and is contained at the
  // shorter, 100.
  const row rows[] = {
      {"half width, height by ratio", pair{bx::bg_length_percent{50}, std::nullopt}, image, 100, 50},
      {"negative components are 0", pair{bx::bg_length_length{-5}, bx::bg_length_percent_plus_length{10, -30}},
       image, 0, 0},
      {"auto keeps the image's own", pair{}, image, 40, 20},
      {"cover", bx::background_size_cover{}, square, 200, 200},
      {"contain", bx::background_size_contain{}, square, 100, 100},
      {"cover of no height", bx::background_size_cover{}, flat, 0, 0},
      {"contain of no height", bx::background_size_contain{}, flat, 0, 0},
      {"gradient fills the area", pair{}, intrinsics{}, 200, 100},
  };
  for (const row& r : rows) {
    const zelvar::util::size s = image_size(r.size, r.i, 200, 100);
    EXPECT_DOUBLE_EQ(s.w, r.w) << r.name;
    EXPECT_DOUBLE_EQ(s.h, r.h) << r.name;
  }
  // No ratio at all sizes to the default, never dividing by zero.
  EXPECT_EQ(object_sizing::default_sizing({}, {}, 0.0, {200, 100}), (object_sizing::concrete_object_size{0, 0}));
  // Only the ratio is known: the full width 200 gives 200 / 4 = 50, which fits in 100.
  EXPECT_EQ(object_sizing::default_sizing({}, {}, 4.0, {200, 100}), (object_sizing::concrete_object_size{200, 50}));
}

TEST(Backgrounds, PositioningAreas) {
  used_style::used_style u;
  u.used_borders.borders_border_left_width.value = u.used_borders.borders_border_top_width.value = 2;
  u.used_borders.borders_border_right_width.value = u.used_borders.borders_border_bottom_width.value = 2;
  u.used_padding_left = u.used_padding_right = u.used_padding_top = u.used_padding_bottom = 5;
  const bg_areas page{area{800, 0, 0, 600}, std::nullopt};
  const zelvar::util::pos p{100, 500};
  const zelvar::util::size s{200, 100};
  using att = bx::background_attachment0;
  auto at = [&](att a, bx::box_sizing o) { return positioning_area(page, u, p, s, a, o); };
  // The border of 2 moves the corner from (100, 500) to (102, 498) and leaves 200 - 4 = 196.
  const rect padding = at(att::scroll, bx::box_sizing::padding_box);
  EXPECT_DOUBLE_EQ(padding.x, 102);
  EXPECT_DOUBLE_EQ(padding.y, 498);
  EXPECT_DOUBLE_EQ(padding.width, 196);
  // Padding of 5 comes off as well: x is 100 + 2 + 5, height 100 - 2 * 7 = 86.
  const rect content = at(att::scroll, bx::box_sizing::content_box);
  EXPECT_DOUBLE_EQ(content.x, 107);
  EXPECT_DOUBLE_EQ(content.height, 86);
  // Without a bleed area a fixed_bleed background takes the fixed one.
  const rect bleed = at(att::fixed_bleed, bx::box_sizing::border_box);
  EXPECT_DOUBLE_EQ(bleed.y, 800);
  EXPECT_DOUBLE_EQ(bleed.width, 600);
}

TEST(Transforms, RotatedBodiesAndMatrices) {
  // The sides swap; the new x is the old bottom edge, 100 - 20 = 80, and the new y is 800 - 5 =
  // 795.
  const auto [pos, size] = transform::rotate_rect(css::page::zelvar_rotate_body::rotate_body_90,
                                                  area{800, 0, 0, 600}, {5, 100}, {10, 20});
  EXPECT_DOUBLE_EQ(pos.x, 80);
  EXPECT_DOUBLE_EQ(pos.y, 795);
  EXPECT_DOUBLE_EQ(size.w, 20);
  EXPECT_DOUBLE_EQ(size.h, 10);

  const zelvar::util::pos p{0, 10};
  const zelvar::util::size s{10, 10};
  // Scaling and moving keep the sides parallel to the axes, so the box alone is enough and no quad
  // comes back.
  EXPECT_FALSE(transform::transform_rect_quad({2, 0, 0, 3, 1, 1}, p, s).second.has_value());
  EXPECT_FALSE(transform::maybe_transform_rect(std::nullopt, p, s).second.has_value());
  // Counter-clockwise from the mapped top-left corner: positive signed
  // area, whether the matrix only rotates or also mirrors.
  const double c = std::cos(std::numbers::pi / 4), n = std::sin(std::numbers::pi / 4);
  // The second matrix has determinant -1, so corners mapped in an unchanged order would run
  // clockwise.
  for (const zelvar::matrix::matrix& m :
       {zelvar::matrix::matrix{c, n, -n, c, 0, 0}, zelvar::matrix::matrix{-c, n, n, c, 0, 0}}) {
    const auto [box, quad] = transform::transform_rect_quad(m, p, s);
    ASSERT_TRUE(quad.has_value());
    EXPECT_EQ((*quad)[0], zelvar::matrix::transform_point(m, {0, 10}));
    double area2 = 0;
    // The shoelace sum is twice the signed area; the modulo joins the last corner to the first.
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& a = (*quad)[i];
      const auto& b = (*quad)[(i + 1) % 4];
      area2 += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    EXPECT_GT(area2, 0);
    EXPECT_NEAR(box.second.w, 10 * std::sqrt(2.0), 1e-9);
  }
}

}  // namespace
}  // namespace zelvar::pack::background
