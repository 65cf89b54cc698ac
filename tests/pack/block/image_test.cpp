/*
 * Packs images of given used sizes into a fixed area and checks the resulting variant, the box
 * geometry and the area left over. One table drives pack_image through waiting, overflowing,
 * fitting and turned cases; a single pack_svg call then repeats the placed case. Both calls read
 * page_info, whose max_page_area flag decides whether an image taller than the area is placed or
 * held back.
 */
#include "pack/block/image.h"

#include <gtest/gtest.h>

#include "pack/block/svg.h"
#include "pack/stage_fixture.h"
#include "support/raised.h"

namespace zelvar::pack::image {
namespace {

using areas::area;
using css::box::writing_mode;
using test::page;

// Passing nullopt leaves used_height empty, which the last check needs to make pack_image raise.
used_style::used_style sized(double w, std::optional<double> h) {
  used_style::used_style u;
  u.used_width = w;
  u.used_height = h;
  return u;
}

TEST(ImagePacking, PlacedWholeAtTheTop) {
  page p;
  p.pi.flags.max_page_area = false;
  const area a{500, 300, 10, 210};  // 200 high
  struct row {
    double h;
    bool max_page_area;
    writing_mode mode;
    bool placed;
    double box_w, box_h, top_after;
  };
  const row rows[] = {
      {300, false, writing_mode::horizontal, false, 0, 0, 500},  // waits for a bigger area
      {300, true, writing_mode::horizontal, true, 100, 300, 200},  // overflows an empty page
      {200, false, writing_mode::horizontal, true, 100, 200, 300},  // exactly fits
      {50, false, writing_mode::vertical, true, 50, 100, 450},      // turned
  };
  for (const row& r : rows) {
    SCOPED_TRACE(&r - rows);
    // A copy per row keeps the flag from leaking into later rows or into the SVG call, which reads
    // p.pi.
    page_info pi = p.pi;
    pi.flags.max_page_area = r.max_page_area;
    const auto [res, after] = pack_image(r.mode, sized(100, r.h), pi, a, images::image_id{});
    const auto* m = std::get_if<block::bcontent_res_alt::packed_main>(&res);
    // ASSERT ends the test on a mismatch, so m is non-null wherever a row expects placement and
    // the continue below skips only the waiting row.
    ASSERT_EQ(m != nullptr, r.placed);
    EXPECT_DOUBLE_EQ(after.top, r.top_after);
    EXPECT_EQ(after.bottom, a.bottom);
    if (m == nullptr) continue;
    const imagebox& ib = *std::get<box_content_alt::image>(m->content).picture;
    EXPECT_DOUBLE_EQ(ib.imagebox_pos.x, 10);
    EXPECT_DOUBLE_EQ(ib.imagebox_pos.y, 500);
    EXPECT_DOUBLE_EQ(ib.imagebox_size.w, r.box_w);
    EXPECT_DOUBLE_EQ(ib.imagebox_size.h, r.box_h);
    // The edges follow the used height even when the box is turned: the vertical row has h 50, so
    // its edges are 500 and 450 although the box is 100 high.
    EXPECT_EQ(m->edges, (block::top_bottom{500, 500 - r.h}));
  }
  // The SVG twin carries its baseline extent along.
  const auto [res, after] = svg::pack_svg(writing_mode::horizontal, sized(100, 40), p.pi, a, {},
                                          zelvar::util::ud{30, 10},
                                          images::svg_image_embed_mode::svg_image_embed_by_html_img);
  const svgbox& sb = *std::get<box_content_alt::svg>(std::get<block::bcontent_res_alt::packed_main>(res).content).drawing;
  EXPECT_DOUBLE_EQ(sb.svgbox_ud->first, 30);
  EXPECT_EQ(sb.svgbox_embed_mode, images::svg_image_embed_mode::svg_image_embed_by_html_img);
  // 500 less the used height of 40; the baseline extent of 30 and 10 does not move the top.
  EXPECT_DOUBLE_EQ(after.top, 460);
  // Replaced content always has a used height by now.
  EXPECT_EQ(test_support::raised_by([&] {
              pack_image(writing_mode::horizontal, sized(100, std::nullopt), p.pi, a, images::image_id{});
            }),
            "pack_image: content width/height expected.");
}

}  // namespace
}  // namespace zelvar::pack::image
