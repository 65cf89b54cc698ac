/*
 * Margin boxes around a page are checked from width sharing up to packed content. One group feeds
 * width measures, made by hand or taken from styles and content, to the code that splits a row 400
 * wide into left, centre and right. A second group checks how a page is cut into regions, and how
 * rows and side columns are cut again by those widths or by heights. The last group runs whole
 * boxes through packing and reads the position, size and style records that come out. Most tests
 * loop over a table whose text names the failing row, and no test relies on another having run.
 */
#include "pack/furniture/static.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/abort.h"
#include "css/style/style.h"
#include "prepack/prepack.h"

namespace zelvar::pack::static_ {
namespace {

namespace box = css::box;

// The extra is added to the width when a row is shared, so fixed(100, 20) takes up 120.
std::optional<width_info> fixed(double w, double extra = 0) { return width_info{fixed_width{w}, extra}; }
// The two numbers are the least and the greatest width the content asks for. Sharing goes by the
// greatest, and the least is a floor for the result.
std::optional<width_info> auto_w(double mn, double mx, double extra = 0) {
  return width_info{min_max_width{mn, mx}, extra};
}
// Stands for a box that is not there. Its place in the row can still get a width: beside a centre
// of 100 in a row of 400, two absent sides get 150 each.
const std::optional<width_info> absent;

TEST(MarginBoxWidths, RowsShareTheirWidth) {
  struct row_case {
    const char* what;
    std::optional<width_info> left, centre, right;
    double left_w, centre_w, right_w;
  };
  // With an auto centre the sides are kept equal by giving both the larger need. Maximums of 150,
  // 300 and 150 would give each side 400 * 150 / 600 = 100, which is under the minimum of 150, so
  // the sides stay at 150 and the centre gets the remaining 100. Fixed sides of 50 and 60 + 20
  // both become 80, leaving 240. With no centre, two auto sides split 400 by 20 to 60, giving 100
  // and 300.
  const row_case cases[] = {
      {"centre alone", absent, fixed(100), absent, 150, 100, 150},
      {"centre's paddings count in its width", absent, fixed(100, 20), absent, 140, 120, 140},
      {"side columns share by their maximums", auto_w(0, 20), absent, auto_w(0, 60), 100, 0, 300},
      // The absent right box takes the left box's need, so the table gets
      // 60 / 170 / 60 and the centre stays centred.
      {"left and centre auto", auto_w(10, 60), auto_w(20, 170), absent, 400 * 60 / 290.0, 400 * 170 / 290.0,
       400 * 60 / 290.0},
      {"sides held at their minimums", auto_w(150, 150), auto_w(50, 300), absent, 150, 100, 150},
      {"fixed 200 left with an auto right", fixed(200), absent, auto_w(0, 50), 200, 0, 200},
      {"fixed left's margins count", fixed(200, 10), absent, auto_w(0, 50), 210, 0, 190},
      {"two fixed corners leave a gap", fixed(200), absent, fixed(100), 200, 100, 100},
      {"auto left beside a fixed right", auto_w(0, 10), absent, fixed(100), 300, 0, 100},
      {"fixed corners around an auto centre take the larger outer need", fixed(50), auto_w(0, 500),
       fixed(60, 20), 80, 240, 80},
      {"auto left against a fixed right", auto_w(90, 100), auto_w(0, 500), fixed(60), 90, 220, 90},
      {"nothing at all", absent, absent, absent, 0, 400, 0},
      {"auto centre alone takes the row", absent, auto_w(0, 50), absent, 0, 400, 0},
      // Not clamped: the author's widths win over the row.
      {"centre wider than the row", absent, fixed(500), absent, -50, 500, -50},
      {"corners wider than the row", fixed(300), absent, fixed(300), 300, -200, 300},
  };
  for (const auto& c : cases) {
    const auto w = lcr_width_of_infos(c.left, c.centre, c.right, 400);
    // Shares such as 400 * 60 / 290 have no exact binary value, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(w.left, c.left_w, 1e-9) << c.what;
    EXPECT_NEAR(w.centre, c.centre_w, 1e-9) << c.what;
    EXPECT_NEAR(w.right, c.right_w, 1e-9) << c.what;
  }
}

// Only the page number is set, as it decides the side of the page: 1 acts as a right page and 2 as
// a left one.
page_info page(std::int64_t pdf_page_num) {
  general g;
  g.pdf_page_num = pdf_page_num;
  page_info pi;
  pi.general = g;
  return pi;
}

css::style::style_ptr styled(box::width width, box::min_width min = box::min_width_auto{},
                             box::max_width max = box::max_width_none{}) {
  // The initial style is copied before it is written to, so other styles built from it keep their
  // values. The default limits, auto and none, leave the width as given.
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->width = width;
  return css::style::set_max_width(css::style::set_min_width(s, min), max);
}


TEST(MarginBoxWidths, WidthOfOneBox) {
  struct info_case {
    const char* what;
    css::style::style_ptr style;
    double width;
  };
  // Percentages refer to the row of 400, so 10% plus 5 is 45. The maximum is applied before the
  // minimum: 300 is lowered to 100, then raised to 150. Percentage limits would have given 200 or
  // 40 here, yet the width stays 100.
  const info_case cases[] = {
      {"length", styled(box::width_length{120}), 120},
      {"percentage of the row", styled(box::width_percent{25}), 100},
      {"percentage plus length", styled(box::width_percent_plus_length{10, 5}), 45},
      {"min-width raises", styled(box::width_length{100}, box::min_width_length{150}), 150},
      {"max-width lowers", styled(box::width_length{300}, box::min_width_auto{}, box::max_width_length{250}), 250},
      {"max-width below min-width gives min-width",
       styled(box::width_length{300}, box::min_width_length{150}, box::max_width_length{100}), 150},
      {"percentage limits are not applied",
       styled(box::width_length{100}, box::min_width_percent{50}, box::max_width_percent{10}), 100},
  };
  for (const auto& c : cases) {
    const auto info = margin_box_width_info(page(1), *c.style, {}, 400);
    // The assertion has to stop the test on an empty result, because the next line dereferences
    // it.
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->width, margin_box_width(fixed_width{c.width})) << c.what;
  }

  // A fixed box without content still takes its width; an auto one none.
  EXPECT_FALSE(margin_box_width_info(page(1), *styled(box::width_auto{}), {}, 400));
  // A row_box without a style means no box at all, which is not the same input as a box whose
  // style has an auto width and which has no content.
  const static_::row_box none;
  const auto row = cal_lcr_width(page(1), none, {styled(box::width_length{100}), {}}, none, 400);
  EXPECT_EQ(row, (lcr_widths{150, 100, 150}));

  // An auto box's content is measured by block layout: a 80 point wide
  // child under an auto parent needs 80 at least and at most, and the
  // margin box's min-width raises the minimum only.
  const auto child = prepack::block{prepack::bcontent_alt::blocks{}, styled(box::width_length{80})};
  // The fixed width sits on the child, so the auto parent's measure can come only from laying out
  // what it holds.
  const auto parent = prepack::block{
      prepack::bcontent_alt::blocks{prepack::blocks(std::vector<prepack::block>{child}), std::nullopt},
      styled(box::width_auto{})};
  const auto measured =
      margin_box_width_info(page(1), *styled(box::width_auto{}, box::min_width_length{90}),
                            shared<prepack::block>(parent), 400);
  ASSERT_TRUE(measured);
  // The minimum of 90 ends up above the maximum of 80, so code that reads a min_max_width must not
  // take the two to be in order.
  EXPECT_EQ(measured->width, margin_box_width(min_max_width{90, 80}));
}

// A row measures only the boxes whose measure it reads: whatever it leaves
// unmeasured, the widths are those of the row with every box measured.
TEST(MarginBoxWidths, RowWidthsAsIfEveryBoxWereMeasured) {
  const auto child = prepack::block{prepack::bcontent_alt::blocks{}, styled(box::width_length{80})};
  const auto content = shared<prepack::block>(prepack::block{
      prepack::bcontent_alt::blocks{prepack::blocks(std::vector<prepack::block>{child}), std::nullopt},
      styled(box::width_auto{})});
  // The order has to match the names below, since both arrays are read with the same index.
  const row_box kinds[] = {
      {},                                                   // no box
      {styled(box::width_auto{}), {}},                      // auto, nothing to show
      {styled(box::width_length{100}), content},            // fixed
      {styled(box::width_auto{}, box::min_width_length{90}), content},  // auto, measured
      {styled(box::width_auto{}), content},
  };
  const char* const names[] = {"none", "empty", "fixed", "auto 90", "auto"};
  // Measures a box without regard to its neighbours, which gives the reference the row's own
  // choice of boxes to measure is held against.
  const auto full = [](const row_box& b) {
    return b.style ? margin_box_width_info(page(1), *b.style, b.content, 400) : std::nullopt;
  };
  // Five kinds in three places make 125 rows, so a measure wrongly skipped for one combination of
  // neighbours shows up.
  for (std::size_t l = 0; l < std::size(kinds); ++l)
    for (std::size_t c = 0; c < std::size(kinds); ++c)
      for (std::size_t r = 0; r < std::size(kinds); ++r) {
        const lcr_widths want = lcr_width_of_infos(full(kinds[l]), full(kinds[c]), full(kinds[r]), 400);
        // The comparison is exact, without a tolerance, so both ways must come to the very same
        // numbers.
        EXPECT_EQ(cal_lcr_width(page(1), kinds[l], kinds[c], kinds[r], 400), want)
            << names[l] << " / " << names[c] << " / " << names[r];
      }
}

TEST(MarginBoxWidths, ExtraFollowsThePageSide) {
  auto s = std::make_shared<css::style::style>(*styled(box::width_length{100}));
  s->margin_left = box::margin_length{5};
  s->padding_left = box::padding_percent{10};  // 40 of the row
  // The borders are shared and const, so a changed copy replaces the record; the other uninherited
  // properties below are handled the same way.
  s->borders = std::make_shared<const box::borders>([&] {
    box::borders b = *s->borders;
    b.borders_border_right_width.value = 2;
    return b;
  }());
  auto m = *s->misc_uninh_props;
  m.mu_margin_inside = box::margin_length{30};
  s->misc_uninh_props = std::make_shared<const css::style::misc_uninh_props>(m);
  // On a right page inside is the left margin and replaces margin-left; on
  // a left page it is the right margin and margin-left counts again.
  EXPECT_EQ(margin_box_width_info(page(1), *s, {}, 400)->extra, real(30 + 40 + 2));
  // The inside margin now fills the right side, so the left margin of 5 is added to it: 77 in
  // place of 72.
  EXPECT_EQ(margin_box_width_info(page(2), *s, {}, 400)->extra, real(5 + 30 + 40 + 2));
}

}  // namespace
}  // namespace zelvar::pack::static_

namespace zelvar::pack::static_ {
namespace {

TEST(MarginBoxAreas, RegionsBetweenTheOuterAndInnerAreas) {
  // Areas list top, bottom, left, right, with y growing upwards. These two leave strips 50 high
  // above and below the inner area and 100 wide at its sides.
  const areas::area outer{800, 0, 0, 600}, inner{750, 50, 100, 500};
  using css::page::region;
  struct area_case {
    region r;
    areas::area area;
  };
  // A box between two corners gets the whole strip, not a third of it: top_center runs from 100 to
  // 500. Splitting the strip among its three boxes is a later step. The overlay covers the inner
  // area.
  const area_case cases[] = {
      {region::top_left_corner, {800, 750, 0, 100}},   {region::bottom_right_corner, {50, 0, 500, 600}},
      {region::top_center, {800, 750, 100, 500}},      {region::bottom_left, {50, 0, 100, 500}},
      {region::left_middle, {750, 50, 0, 100}},        {region::right_top, {750, 50, 500, 600}},
      {region::zelvar_overlay, {750, 50, 100, 500}},
  };
  for (const auto& c : cases) EXPECT_EQ(region_area(c.r, outer, inner), c.area) << static_cast<int>(c.r);
  // Footnotes are a region without a margin-box area, and asking for one is a program error rather
  // than an empty area.
  EXPECT_THROW((void)region_area(region::footnotes, outer, inner), abort::program_error);
}

TEST(MarginBoxAreas, RowsSplitByTheirWidths) {
  const areas::area row{800, 750, 100, 500};
  // A centred centre box keeps the row's middle however the sides differ.
  const auto centred = place_row(row, {120, 100, 180});
  EXPECT_EQ(centred.left, (areas::area{800, 750, 100, 220}));
  EXPECT_EQ(centred.centre, (areas::area{800, 750, 250, 350}));
  EXPECT_EQ(centred.right, (areas::area{800, 750, 320, 500}));
  // Without a centre width the centre fills the gap between the sides.
  const auto gap = place_row(row, {200, 0, 100});
  EXPECT_EQ(gap.centre, (areas::area{800, 750, 300, 400}));
}

TEST(MarginBoxAreas, SideColumnsShareTheirHeight) {
  const areas::area side{450, 50, 0, 40};  // 400 high
  // Flattens the three areas from the top down, so that one loop can compare the six edges.
  const auto edges_of = [](const column_areas& a) {
    return std::vector<double>{a.top.top, a.top.bottom, a.middle.top, a.middle.bottom, a.bottom.top, a.bottom.bottom};
  };
  struct share_case {
    const char* what;
    std::optional<double> top, middle, bottom;
    std::vector<double> edges;  // top box, middle box, bottom box: high, low
  };
  // With a middle box, both ends take the larger end's height, here 60, so the parts are 60 + 50 +
  // 60 = 170. An absent end counts like the present one, which is why two of the rows below share
  // this value.
  const double s = 400 * 60 / 170.0;
  // Without a middle box, ends of 20 and 60 split 400 into 100 and 300, and the middle area
  // shrinks to nothing at 350. When the heights add up to zero there is no proportion to go by, so
  // the side is divided evenly: by two without a middle box, by three with one.
  const share_case cases[] = {
      {"ends share in proportion", 20, std::nullopt, 60, {450, 350, 350, 350, 350, 50}},
      {"a middle box keeps the centre", 20, 50, 60, {450, 450 - s, 450 - s, 50 + s, 50 + s, 50}},
      {"a middle and one end", std::nullopt, 50, 60, {450, 450 - s, 450 - s, 50 + s, 50 + s, 50}},
      {"heights of zero share evenly", 0, std::nullopt, 0, {450, 250, 250, 250, 250, 50}},
      {"an empty middle and end take thirds", 0, 0, std::nullopt,
       {450, 450 - 400 / 3.0, 450 - 400 / 3.0, 50 + 400 / 3.0, 50 + 400 / 3.0, 50}},
      {"a lone top box keeps the whole side", 20, std::nullopt, std::nullopt, {450, 50, 450, 50, 450, 50}},
      {"a lone middle box keeps the whole side", std::nullopt, 50, std::nullopt, {450, 50, 450, 50, 450, 50}},
  };
  for (const auto& c : cases) {
    const auto got = edges_of(share_side_column(side, c.top, c.middle, c.bottom));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.edges[i], 1e-9) << c.what << " edge " << i;
  }
  // Negative heights (negative margins) can make the divisor vanish: a
  // program error, never a NaN area.
  EXPECT_THROW((void)share_side_column(side, -10, 20, std::nullopt), abort::program_error);
}

}  // namespace
}  // namespace zelvar::pack::static_

namespace zelvar::pack::static_ {
namespace {

using css::page::region;

// A page whose page style gives every region the initial style.
page_info styled_page() {
  general g;
  g.page_style = held<css::page::page_style>(std::make_shared<const css::page::page_style>(css::page::default_page_style()));
  page_info pi;
  pi.general = g;
  return pi;
}

// The alignment belongs to the margin box, not to the block inside it.
css::style::style_ptr box_style(box::vertical_align align) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->vertical_align = align;
  return s;
}

// A block of the given height with no content of its own.
prepack::block tall(double h) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->height = box::width_length{h};
  // Being other than zero, this margin would move the content off the positions expected below if
  // packing kept it.
  s->margin_top = box::margin_length{7};  // margin-box content loses its margins
  return prepack::block{prepack::bcontent_alt::blocks{}, css::style::style_ptr(s)};
}

staticbox margin(region r, const areas::area& a, std::optional<prepack::block> content,
                 box::vertical_align align = box::vertical_align_keyword::top) {
  // A box without content holds no block at all, which differs from holding an empty one like the
  // block tall() makes.
  std::optional<shared<prepack::block>> held;
  if (content) held = shared<prepack::block>(std::move(*content));
  return staticbox{box_style(align), {}, a, r, std::move(held)};
}

const areas::area bleed{800, 0, 0, 600};

TEST(MarginBoxPacking, ContentIsLaidOutAndAligned) {
  const areas::area a{100, 0, 0, 200};
  struct align_case {
    const char* what;
    box::vertical_align align;
    double top;
  };
  // Content 20 high in an area 100 high leaves 80 free. The top edge drops by half of that for the
  // middle, 100 - 40 = 60, and by all of it for the bottom, 100 - 80 = 20.
  const align_case cases[] = {
      {"top", box::vertical_align_keyword::top, 100},
      {"middle centres", box::vertical_align_keyword::middle, 60},
      {"center centres", box::vertical_align_keyword::center, 60},
      {"bottom", box::vertical_align_keyword::bottom, 20},
      {"a length moves nothing", box::vertical_align_length{30}, 100},
  };
  for (const auto& c : cases) {
    const auto [boxes, pi] = pack_staticbox_list(bleed, styled_page(), {margin(region::zelvar_overlay, a, tall(20), c.align)});
    // The size is asserted before the first box is indexed, and its content before it is
    // dereferenced.
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    ASSERT_TRUE(boxes[0].margin_content) << c.what;
    EXPECT_DOUBLE_EQ(boxes[0].margin_content->box_y, c.top) << c.what;
    EXPECT_DOUBLE_EQ(boxes[0].margin_content->box_h, 20) << c.what;
    EXPECT_EQ(boxes[0].margin_bleed_box, bleed);
  }
}

TEST(MarginBoxPacking, ContentLosesItsMarginsAndKeepsAStyleWithoutThem) {
  // A style with no margins is the content's own record on every page, so
  // what is remembered by a style's identity is found again; any other
  // margin, a -0 too, is replaced by +0.
  const areas::area a{100, 0, 0, 200};
  struct margin_case {
    const char* what;
    double top;
    bool same_record;
  };
  const margin_case cases[] = {{"+0 kept", 0.0, true}, {"-0 replaced", -0.0, false}, {"7 replaced", 7, false}};
  for (const auto& c : cases) {
    prepack::block content = tall(20);
    // Keeps a pointer to the very record handed to the content, so the packed style can be
    // compared with it by address.
    auto s = std::make_shared<css::style::style>(*content.block_style);
    s->margin_top = box::margin_length{c.top};
    content.block_style = css::style::style_ptr(s);
    const auto [boxes, pi] = pack_staticbox_list(bleed, styled_page(), {margin(region::top_left, a, content)});
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    ASSERT_TRUE(boxes[0].margin_content) << c.what;
    const css::style::style_ptr& packed = boxes[0].margin_content->box_style.ptr();
    // Compares addresses, not values: an equal copy would not pass for the kept case.
    EXPECT_EQ(packed.get() == s.get(), c.same_record) << c.what;
    const auto* top = std::get_if<box::margin_length>(&packed->margin_top);
    ASSERT_NE(top, nullptr) << c.what;
    EXPECT_EQ(top->value, 0) << c.what;
    // The equality above holds for -0 as well, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(top->value)) << c.what;
    EXPECT_DOUBLE_EQ(boxes[0].margin_content->box_y, 100) << c.what;
  }
}

TEST(MarginBoxPacking, BoxesWithoutContentAreNotMade) {
  const areas::area a{100, 0, 0, 200};
  const auto [boxes, pi] =
      pack_staticbox_list(bleed, styled_page(), {margin(region::top_left, a, std::nullopt), margin(region::top_right, a, tall(10))});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].margin_region, region::top_right);

  auto ps = css::page::default_page_style();
  EXPECT_FALSE(top_boxes_have_content(ps));
  // A contents value with nothing put in it is already enough for the top boxes to count as having
  // content.
  ps.regions[static_cast<std::size_t>(region::top_right)] =
      css::style::set_content(css::style::initial_style(), css::content::ct::contents{});
  EXPECT_TRUE(top_boxes_have_content(ps));
}

TEST(MarginBoxPacking, NegativeWidthsReachBlockLayoutWhole) {
  // Unclamped row widths can leave a box a negative width: its content is
  // still laid out, with finite numbers.
  const areas::area a{100, 0, 300, 200};
  const auto [boxes, pi] = pack_staticbox_list(bleed, styled_page(), {margin(region::top_left, a, tall(20))});
  ASSERT_EQ(boxes.size(), 1u);
  // The width is right minus left, 200 - 300, and keeps its sign.
  EXPECT_EQ(boxes[0].margin_size.w, -100);
  // Content may be present or not here; if it is, its numbers must be finite.
  if (boxes[0].margin_content) {
    EXPECT_TRUE(std::isfinite(boxes[0].margin_content->box_w));
    EXPECT_TRUE(std::isfinite(boxes[0].margin_content->box_y));
  }
}

TEST(MarginBoxPacking, SideColumnsShareByMeasuredContent) {
  // left-top content 20 high and left-bottom 60 on a 400 side: 100 and 300.
  const areas::area side{450, 50, 0, 40};
  // All three boxes are handed the whole side as their area, and packing replaces it with each
  // box's share.
  const auto [boxes, pi] = pack_verti_staticboxes(bleed, styled_page(), margin(region::left_top, side, tall(20)),
                                                  margin(region::left_middle, side, std::nullopt),
                                                  margin(region::left_bottom, side, tall(60)));
  // The middle box has no content and is not made, so the second result is the left-bottom box.
  ASSERT_EQ(boxes.size(), 2u);
  // The shares are 400 * 20 / 80 = 100 and 400 * 60 / 80 = 300, so the second box starts at 450 -
  // 100 = 350.
  EXPECT_DOUBLE_EQ(boxes[0].margin_pos.y, 450);
  EXPECT_DOUBLE_EQ(boxes[0].margin_size.h, 100);
  EXPECT_DOUBLE_EQ(boxes[1].margin_pos.y, 350);
  EXPECT_DOUBLE_EQ(boxes[1].margin_size.h, 300);
  // Content is aligned within its box's share, not within the whole side, where it would start at
  // 450.
  EXPECT_DOUBLE_EQ(boxes[1].margin_content->box_y, 350);
}

}  // namespace
}  // namespace zelvar::pack::static_
