/*
 * Checks the used size of replaced content such as images and drawings. The table feeds specified
 * sizes, intrinsic sizes, a ratio and limits straight into replaced_used_size, and a second test
 * gives it zeros that could turn into NaN. The last test goes through image_content_size and
 * svg_content_size, which start from pixel sizes and a computed style.
 */
#include "pack/block/replaced_size.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pack/block/box_rules.h"
#include "style_fixture.h"

namespace zelvar::pack::replaced_size {
namespace {

namespace cbox = css::box;
using css::style::style;
using test::change_uninh;
using test::styled;

// The cases fill these by position, so {none, 100, 80, none} means a maximum width of 100 and a
// minimum height of 80.
struct limits {
  std::optional<double> min_w, max_w, min_h, max_h;
};

// An empty limit is not written at all, which leaves the initial style's value for that property.
css::style::style_ptr limited(const limits& l) {
  return styled([&](style& s) {
    change_uninh(s, [&](auto& u) {
      if (l.min_w) u.mu_min_width = cbox::min_width_length{*l.min_w};
      if (l.max_w) u.mu_max_width = cbox::max_width_length{*l.max_w};
      if (l.min_h) u.mu_min_height = cbox::min_width_length{*l.min_h};
      if (l.max_h) u.mu_max_height = cbox::max_width_length{*l.max_h};
    });
  });
}

TEST(ReplacedSize, TheConstraintTable) {
  struct replaced_case {
    const char* what;
    limits l;
    std::optional<double> w, h, iw, ih, ratio;
    double width_base;
    double used_w, used_h;
  };
  const std::optional<double> none;
  // Two limits of the same kind share one scale. For the minimums 300 / 200 = 1.5 beats 120 / 100
  // = 1.2 and gives 300 x 150; for the maximums 20 / 100 = 0.2 beats 100 / 200 = 0.5 and gives 40
  // x 20. A maximum width and a minimum height that conflict give up the ratio instead, as in 100
  // x 120.
  const replaced_case cases[] = {
      {"intrinsic", {}, none, none, 200, 100, 2, 500, 200, 100},
      {"max-width keeps the ratio", {none, 100, none, none}, none, none, 200, 100, 2, 500, 100, 50},
      {"then min-height", {none, 100, 80, none}, none, none, 200, 100, 2, 500, 100, 80},
      {"width scaled by its limit", {none, 150, none, none}, 300, 60, 200, 100, 2, 500, 150, 30},
      {"height only", {}, none, 50, 200, 100, 2, 500, 100, 50},
      {"ratio only fills the container", {}, none, none, none, none, 2, 400, 400, 200},
      {"nothing known: the default size", {}, none, none, none, none, none, 400, 225, 112.5},
      {"zero intrinsic height", {}, 300, 60, 200, 0, 0, 500, 0, 0},
      {"both minimums", {300, none, 120, none}, none, none, 200, 100, 2, 500, 300, 150},
      {"both maximums", {none, 100, none, 20}, none, none, 200, 100, 2, 500, 40, 20},
      {"max-height", {none, none, none, 50}, none, none, 200, 100, 2, 500, 100, 50},
      {"min-width", {300, none, none, none}, none, none, 200, 100, 2, 500, 300, 150},
      {"height wins the corner", {none, 100, 120, none}, none, none, 200, 100, 2, 500, 100, 120},
  };
  const used_style::used_style plain;
  for (const auto& c : cases) {
    // The arguments do not follow the order of the fields: width_base goes between iw and ih.
    const auto [w, h] =
        replaced_used_size(*limited(c.l), plain, 300.0, c.w, c.h, c.iw, c.width_base, c.ih, c.ratio);
    EXPECT_EQ(w, c.used_w) << c.what;
    EXPECT_EQ(h, c.used_h) << c.what;
  }
}

// Scaling a width of 0 up to 50 needs the factor 50 / 0, and that infinity times a height of 0
// would be NaN. A ratio of 0 brings the same danger when a width is divided by it.
TEST(ReplacedSize, ZeroSizesGiveLimitsNotNaN) {
  const used_style::used_style plain;
  // A ratio-only drawing in a container of width 0 with a minimum width.
  auto [w, h] = replaced_used_size(*limited({50.0, {}, {}, {}}), plain, 300.0, {}, {}, {}, 0, {}, 2.0);
  EXPECT_EQ(w, 50);
  EXPECT_TRUE(std::isfinite(h));
  // A ratio of 0 with a minimum height.
  std::tie(w, h) = replaced_used_size(*limited({{}, {}, 40.0, {}}), plain, 300.0, {}, {}, 100.0, 0, {}, 0.0);
  EXPECT_EQ(h, 40);
  EXPECT_TRUE(std::isfinite(w));
  std::tie(w, h) = replaced_used_size(*limited({30.0, {}, 40.0, {}}), plain, 300.0, {}, {}, {}, 0, {}, 0.0);
  EXPECT_TRUE(std::isfinite(w) && std::isfinite(h));
}

TEST(ReplacedSize, BoxSizingAndImages) {
  const auto bb = styled([](style& s) {
    s.width = cbox::width_length{120};
    s.padding_left = s.padding_right = cbox::padding_length{10};
    change_uninh(s, [](auto& u) { u.mu_box_sizing = cbox::box_sizing::border_box; });
  });
  const auto used = box_rules::make_used_style(*bb, true, {}, 500, 500);
  images::image_id img;
  img.image_info.image_width = 200;
  img.image_info.image_height = 100;
  // 150 x 75 pt at 96 px per inch; the content width is 120 - 20.
  EXPECT_EQ(image_content_size(*bb, *used, 300.0, false, img, 500), (size{100, 50}));
  // With the flag true the style's width of 120 plays no part and the intrinsic size stands.
  EXPECT_EQ(image_content_size(*bb, *used, 300.0, true, img, 500), (size{150, 75}));
  // The 96 px width is 72 pt, and the ratio of 2 supplies the missing height, 72 / 2 = 36.
  EXPECT_EQ(svg_content_size(*css::style::initial_style(), *used, 300.0, false, svg_intrinsic_sizing{96, {}, 2}, 500),
            (size{72, 36}));
}

}  // namespace
}  // namespace zelvar::pack::replaced_size
