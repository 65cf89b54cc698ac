/*
 * Checks how a page style turns into the nested boxes of a sheet, from the media box in to the
 * body area. Each test builds a style with paper, adjusts it, passes it to page_paper_areas and
 * compares the boxes through expect_area. The call returns the areas together with an optional
 * shrink factor, which is set when the content is too wide for the body. An area is written top,
 * bottom, left, right, with the origin at the lower left.
 */
#include "pack/block/page_paper.h"

#include <gtest/gtest.h>

#include "pack/stage_fixture.h"
#include "style_fixture.h"

namespace zelvar::pack::page_paper {
namespace {

using areas::area;
using test::leaf;
using test::page;
using test::styled;

// Makes a w by h page whose body region has the same margin on each side. The other regions start
// from the initial style, so a test changes just the ones it needs; bleed, trim, shrinking and
// rotation keep their defaults.
css::page::page_style paper(double w, double h, double edge_margin = 0) {
  css::page::page_style ps;
  ps.regions.fill(css::style::initial_style());
  ps.region_body = styled([&](css::style::style& s) {
    s.margin_top = s.margin_right = s.margin_bottom = s.margin_left = css::box::margin_length{edge_margin};
  });
  ps.page_size = {w, h};
  return ps;
}

// The tolerance is needed because sizes such as 595.28 have no exact binary form and the sums pick
// up rounding. The label names the box, as a failure is reported at these lines and not at the
// caller's.
void expect_area(const area& a, const area& e, const char* what) {
  EXPECT_NEAR(a.top, e.top, 1e-9) << what;
  EXPECT_NEAR(a.bottom, e.bottom, 1e-9) << what;
  EXPECT_NEAR(a.left, e.left, 1e-9) << what;
  EXPECT_NEAR(a.right, e.right, 1e-9) << what;
}

TEST(PagePaper, SheetBoxesFromBleedTrimAndMargins) {
  const page p;
  css::page::page_style ps = paper(595.28, 841.89, 36);
  // Bleed and trim add to the sheet outside the page size, so the media width is 595.28 + 2 * (9 +
  // 18) = 649.28. Going inwards, the bleed box starts at 18, the trim box at 18 + 9 = 27 and the
  // margin area at 27 + 36 = 63.
  ps.bleed = {9, 9, 9, 9};
  ps.trim = {18, 18, 18, 18};
  const auto [a, factor] = page_paper_areas(p.pi, {}, ps, true, std::nullopt);
  expect_area(a.pa_real_media_box, {895.89, 0, 0, 649.28}, "media");
  expect_area(a.pa_real_bleed_box, {877.89, 18, 18, 631.28}, "bleed");
  expect_area(a.pa_real_trim_box, {868.89, 27, 27, 622.28}, "trim");
  expect_area(a.pa_real_margin_area, {832.89, 63, 63, 586.28}, "margin");
  expect_area(a.pa_body_area, a.pa_real_margin_area, "body");
  EXPECT_FALSE(factor.has_value());
  EXPECT_FALSE(a.pa_shrink_to_fit.has_value());
}

TEST(PagePaper, ShrinkToFitGrowsTheSheet) {
  const page p;
  const auto wide = styled([](css::style::style& s) { s.width = css::box::width_length{600}; });
  const auto narrow = styled([](css::style::style& s) { s.width = css::box::width_length{300}; });
  css::page::page_style ps = paper(500, 800);
  ps.zelvar_shrink_to_fit = css::page::shrink_to_fit::auto_;
  const auto [a, factor] = page_paper_areas(p.pi, prepack::blocks({leaf(wide)}), ps, true, std::nullopt);
  ASSERT_TRUE(factor.has_value());
  // The block is 600 wide in a body of 500, so the factor is 600 / 500 = 1.2. Both sides grow by
  // it, the height from 800 to 960.
  EXPECT_DOUBLE_EQ(*factor, 1.2);
  EXPECT_EQ(a.pa_shrink_to_fit, factor);
  expect_area(a.pa_body_trim_box, {960, 0, 0, 600}, "grown trim");
  expect_area(a.pa_body_area, {960, 0, 0, 600}, "grown body");
  // The margin boxes keep the real sheet unless they shrink too.
  expect_area(a.pa_hfs_trim_box, {800, 0, 0, 500}, "margin boxes");
  ps.zelvar_shrink_margin_boxes = true;
  expect_area(page_paper_areas(p.pi, prepack::blocks({leaf(wide)}), ps, true, std::nullopt).first.pa_hfs_trim_box,
              {960, 0, 0, 600}, "shrunk margin boxes");
  // Content that fits, and pages that never shrink, keep every box.
  const auto fits = page_paper_areas(p.pi, prepack::blocks({leaf(narrow)}), ps, true, std::nullopt).first;
  EXPECT_FALSE(fits.pa_shrink_to_fit.has_value());
  expect_area(fits.pa_body_area, {800, 0, 0, 500}, "fits");
  // The wide block is used again here, so the missing factor comes from this setting and not from
  // content that fits.
  ps.zelvar_shrink_to_fit = css::page::shrink_to_fit::none;
  const auto never = page_paper_areas(p.pi, prepack::blocks({leaf(wide)}), ps, true, std::nullopt);
  EXPECT_FALSE(never.second.has_value());
  expect_area(never.first.pa_body_area, {800, 0, 0, 500}, "never");
}

TEST(PagePaper, RotatedBodyTurnsWithinTheSheet) {
  const page p;
  css::page::page_style ps = paper(600, 800, 10);
  ps.zelvar_rotate_body = css::page::zelvar_rotate_body::rotate_body_90;
  const paper_areas a = page_paper_areas(p.pi, {}, ps, true, std::nullopt).first;
  // A quarter turn: the body is 780 wide and 580 high.
  EXPECT_DOUBLE_EQ(areas::area_width(a.pa_body_area), 780);
  EXPECT_DOUBLE_EQ(areas::area_height(a.pa_body_area), 580);
  EXPECT_DOUBLE_EQ(areas::area_width(a.pa_body_trim_box), 800);
  expect_area(a.pa_real_margin_area, {790, 10, 10, 590}, "real stays");

  // A half turn turns all three body-frame boxes, the sheet's too.
  ps.zelvar_rotate_body = css::page::zelvar_rotate_body::rotate_body_180;
  // Uneven trim makes the half turn visible. The media box is 610 by 820, so the real trim box, 20
  // to 820 from the bottom, lands at 820 - 820 = 0 to 820 - 20 = 800.
  ps.trim = {0, 0, 20, 10};
  const paper_areas h = page_paper_areas(p.pi, {}, ps, true, std::nullopt).first;
  expect_area(h.pa_real_trim_box, {820, 20, 10, 610}, "real trim");
  expect_area(h.pa_body_trim_box, {800, 0, 0, 600}, "turned trim");
  expect_area(h.pa_body_bleed_box, {800, 0, 0, 600}, "turned bleed");
  expect_area(h.pa_body_margin_area, {790, 10, 10, 590}, "turned margins");
}

TEST(PagePaper, SidenoteColumnsResolveAgainstTheWideBody) {
  const page p;
  css::page::page_style ps = paper(600, 800, 50);
  ps.regions[static_cast<std::size_t>(css::page::region::leftnotes)] =
      styled([](css::style::style& s) { s.width = css::box::width_percent{10}; });
  ps.regions[static_cast<std::size_t>(css::page::region::rightnotes)] =
      styled([](css::style::style& s) { s.width = css::box::width_length{100}; });
  // Each column moves its own edge of the body: left 50 + 50 = 100, right 550 - 100 = 450. A
  // percentage taken from the 600-wide page would put the left edge at 110.
  const paper_areas a = page_paper_areas(p.pi, {}, ps, true, std::nullopt).first;
  // 10% of the 500-wide body-wide area on the left, 100 on the right.
  expect_area(a.pa_real_body_wide_area, {750, 50, 50, 550}, "wide");
  expect_area(a.pa_real_body_area, {750, 50, 100, 450}, "body");
}

}  // namespace
}  // namespace zelvar::pack::page_paper
