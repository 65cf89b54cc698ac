/*
 * Checks the exact coordinates given to absolutely positioned boxes, to static positions in flex
 * containers and to blocks put into page regions. Areas are written top, bottom, left, right, and
 * y grows upwards, so a box reaches from box_y down to box_y - box_h. The first test places a leaf
 * directly in an area. The second goes through block packing, where an absolute block waits in the
 * page's accumulator until a positioned ancestor places it. The last two compute a static position
 * without packing and place a queued region block.
 */
#include "pack/block/abs_pos.h"

#include <gtest/gtest.h>

#include <optional>

#include "pack/block/blocks.h"
#include "pack/block/positioned.h"
#include "pack/block/static_pos.h"
#include "pack/stage_fixture.h"
#include "style_fixture.h"

namespace zelvar::pack::abs_pos {
namespace {

namespace mc = margin_collapsing;
using areas::area;
using css::box::direction;
using static_pos::static_pos_x;
using static_pos::static_pos_y;
using test::leaf;
using test::page;
using test::parent;
using test::styled;

// The empty defaults let a test name just the sides it needs. Designated initialisers must follow
// the declaration order: top, right, bottom, left.
struct offsets {
  std::optional<double> top = {}, right = {}, bottom = {}, left = {};
};

// Builds a style in which an absent size or offset keeps the value the style started with. The
// bottom margin is always written, as 0 unless given.
css::style::style_ptr positioned(css::box::position p, offsets o, std::optional<double> width,
                                 std::optional<double> height, double margin_bottom = 0) {
  return styled([&](css::style::style& s) {
    s.position = p;
    if (width) s.width = css::box::width_length{*width};
    if (height) s.height = css::box::width_length{*height};
    s.margin_bottom = css::box::margin_length{margin_bottom};
    test::change_uninh(s, [&](css::style::misc_uninh_props& u) {
      auto set = [](css::box::position_offset& f, std::optional<double> v) {
        // Skipping an absent value matters: an unset offset is what makes the box fall back to its
        // static position, while a length of 0 would anchor it to the edge.
        if (v) f = css::box::position_offset_length{*v};
      };
      set(u.mu_top, o.top);
      set(u.mu_right, o.right);
      set(u.mu_bottom, o.bottom);
      set(u.mu_left, o.left);
    });
  });
}

const css::box::position absolute = css::box::position_absolute{};

// Places an otherwise empty leaf. The static position counts on an axis where the style gives no
// offset.
box place(const page& p, const area& c, const css::style::style_ptr& s, static_pos::static_pos pos,
          direction d = direction::ltr) {
  const placed_box r = place_abs_block(p.pi, c, d, leaf(s), pos);
  EXPECT_TRUE(r.placed.has_value());
  // The check above does not stop the test, so a missing box becomes a default one and the
  // caller's comparisons can still run.
  return r.placed.value_or(box{});
}

TEST(AbsolutePlacement, AgainstTheContainingArea) {
  const page p;
  const area c{400, 100, 0, 200};
  // The static position is the area's own top left corner, x 0 and y 400.
  const static_pos::static_pos top_left{static_pos_x::left, static_pos_y::top, 0, 400};
  // Anchored at the bottom: the bottom margin edge is 10pt above the
  // area's bottom whatever the height, even taller than the area.
  for (double h : {50.0, 1000.0}) {
    const box b = place(p, c, positioned(absolute, {.bottom = 10}, 40, h, 5), top_left);
    // Area bottom 100, plus offset 10, plus margin 5, gives 115. With height 1000 the box's top is
    // then at 1115, far above the area's top of 400.
    EXPECT_DOUBLE_EQ(b.box_y - b.box_h, 115) << h;
    EXPECT_DOUBLE_EQ(b.box_h, h);
  }
  // Without offsets it stands at its static position and is never cut,
  // however far it reaches below the area.
  const box tall = place(p, c, positioned(absolute, {}, 40, 5000), {static_pos_x::left, static_pos_y::top, 30, 350});
  EXPECT_DOUBLE_EQ(tall.box_x, 30);
  EXPECT_DOUBLE_EQ(tall.box_y, 350);
  // The box reaches down to 350 - 5000 = -4650, though the area ends at 100.
  EXPECT_DOUBLE_EQ(tall.box_h, 5000);
  // An rtl static position fixes the right edge; a centred one the middle.
  const box rtl = place(p, c, positioned(absolute, {}, 50, 20), {static_pos_x::right, static_pos_y::top, 180, 300},
                        direction::rtl);
  // The right edge stays at 180, so a box 50 wide starts at 130.
  EXPECT_DOUBLE_EQ(rtl.box_x + rtl.box_w, 180);
  const box mid = place(p, c, positioned(absolute, {}, 50, 40), {static_pos_x::left, static_pos_y::center, 0, 300});
  // Half the height of 40 goes above the centre: 300 + 20.
  EXPECT_DOUBLE_EQ(mid.box_y, 320);
  // Offsets against the area; `fixed` takes the page body instead.
  const box offset = place(p, c, positioned(absolute, {.top = 20, .left = 10}, 30, 40), top_left);
  EXPECT_DOUBLE_EQ(offset.box_x, 10);
  // Measured down from the area's top: 400 - 20.
  EXPECT_DOUBLE_EQ(offset.box_y, 380);
  const box fixed = place(p, c, positioned(css::box::position_fixed{}, {.top = 20, .left = 10}, 30, 40), top_left);
  EXPECT_DOUBLE_EQ(fixed.box_x, 10);
  // The same offset measured from a page body whose top is at 500: 500 - 20.
  EXPECT_DOUBLE_EQ(fixed.box_y, 480);
}

// A positioned block places what it contains against its own (moved)
// padding box; a static one leaves it pending on the page.
TEST(AbsolutePlacement, InsidePositionedBlocks) {
  const page p;
  const auto child = positioned(absolute, {.top = 5, .left = 5}, 20, 20);
  // Packs one parent holding the absolute child into an area 500 high and 200 wide. Each call
  // starts again from p.pi, so a block left pending by one call does not show up in the next.
  auto flow = [&](const css::style::style_ptr& outer) {
    return blocks::pack_blocks(used_style::zero_used_style(), direction::ltr, false, std::nullopt, std::nullopt,
                               blocks::remain_list{{}, prepack::blocks({parent(outer, {leaf(child)})}), 0}, p.pi,
                               mc::margin_eater{}, mc::margin_eater{}, areas::from_area(area{500, 0, 0, 200}));
  };
  const auto moved = styled([](css::style::style& s) {
    s.position = css::box::position_relative{};
    s.height = css::box::width_length{100};
    // The padding differs from the child's offset of 5, so that measuring from the content box
    // instead of the padding box would change the result.
    s.padding_top = s.padding_left = css::box::padding_length{7};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_top = css::box::position_offset_length{10}; });
  });
  const auto r = flow(moved);
  const auto& m = std::get<blocks::blocks_res_alt::packed_main>(r.res);
  ASSERT_EQ(m.boxes.size(), 1u);
  // The relative offset moves the block down by 10 from the area's top of 500.
  EXPECT_DOUBLE_EQ(m.boxes[0].box_y, 490);
  const auto* wa = std::get_if<box_content_alt::with_abs>(&m.boxes[0].box_content);
  ASSERT_NE(wa, nullptr);
  ASSERT_EQ(wa->abs_boxes->size(), 1u);
  EXPECT_DOUBLE_EQ((*wa->abs_boxes)[0].box_x, 5);
  // The child starts from the moved padding box: 490 - 5 = 485. From the content box it would be
  // 478, and from the unmoved block 495.
  EXPECT_DOUBLE_EQ((*wa->abs_boxes)[0].box_y, 485);
  // Once placed, the child must leave the pending list, or an outer block could place it again.
  EXPECT_TRUE(r.pi.accum->abs_blocks.is_empty());

  // Without a position of its own the block cannot hold the child, so its content stays plain
  // boxes.
  const auto still = styled([](css::style::style& s) { s.height = css::box::width_length{100}; });
  const auto s = flow(still);
  const auto& sm = std::get<blocks::blocks_res_alt::packed_main>(s.res);
  EXPECT_TRUE(std::holds_alternative<box_content_alt::boxes>(sm.boxes[0].box_content));
  EXPECT_EQ(rlist::to_list(s.pi.accum->abs_blocks).size(), 1u);

  // Still pending past a later block that meets none of its own.
  const auto then = blocks::pack_blocks(
      used_style::zero_used_style(), direction::ltr, false, std::nullopt, std::nullopt,
      blocks::remain_list{{}, prepack::blocks({parent(still, {leaf(child)}), leaf(still)}), 0}, p.pi,
      mc::margin_eater{}, mc::margin_eater{}, areas::from_area(area{500, 0, 0, 200}));
  ASSERT_EQ(std::get<blocks::blocks_res_alt::packed_main>(then.res).boxes.size(), 2u);
  // The second block must neither drop the pending child nor add it twice.
  EXPECT_EQ(rlist::to_list(then.pi.accum->abs_blocks).size(), 1u);
}

// The child's static position is the one it would have as the container's single item. Each row
// gives the container's flex settings and the child's own alignment, with the expected edge or
// centre on both axes.
TEST(StaticPosition, FlexChildStandsAsTheOnlyItem) {
  using css::box::align_content;
  using css::box::align_items;
  using css::box::flex_direction;
  using css::box::flex_wrap;
  using css::box::justify_content;
  struct row {
    flex_direction fd;
    flex_wrap wrap;
    justify_content justify;
    align_content content;
    align_items self;
    direction dir;
    static_pos_x x;
    static_pos_y y;
  };
  // The second row differs from the first just in wrap-reverse, which swaps the cross ends and
  // turns bottom into top. In the reversed column, flex-start means the bottom, and because the
  // container wraps, align-content flex-end moves the line right, where a centred child stays. A
  // single item under space-around stands in the middle.
  const row rows[] = {
      {flex_direction::flex_row, flex_wrap::flex_nowrap, justify_content::center, align_content::stretch,
       align_items::flex_end, direction::ltr, static_pos_x::center, static_pos_y::bottom},
      {flex_direction::flex_row, flex_wrap::flex_wrap_reverse, justify_content::center, align_content::stretch,
       align_items::flex_end, direction::ltr, static_pos_x::center, static_pos_y::top},
      {flex_direction::flex_row_reverse, flex_wrap::flex_nowrap, justify_content::flex_start, align_content::stretch,
       align_items::stretch, direction::ltr, static_pos_x::right, static_pos_y::top},
      {flex_direction::flex_row, flex_wrap::flex_nowrap, justify_content::flex_start, align_content::stretch,
       align_items::stretch, direction::rtl, static_pos_x::right, static_pos_y::top},
      {flex_direction::flex_column_reverse, flex_wrap::flex_wrap, justify_content::flex_start,
       align_content::flex_end, align_items::center, direction::ltr, static_pos_x::right, static_pos_y::bottom},
      {flex_direction::flex_column, flex_wrap::flex_nowrap, justify_content::space_around, align_content::stretch,
       align_items::center, direction::rtl, static_pos_x::center, static_pos_y::center},
  };
  for (const row& r : rows) {
    const auto container = styled([&](css::style::style& s) {
      test::change_uninh(s, [&](css::style::misc_uninh_props& u) {
        u.mu_flex_direction = r.fd;
        u.mu_flex_wrap = r.wrap;
        u.mu_justify_content = r.justify;
        u.mu_align_content = r.content;
      });
      // Direction is an inherited property, so it is set through the inherited record and not with
      // the flex settings above.
      test::change_inh(s, [&](css::style::misc_inh_props& i) { i.mi_direction = r.dir; });
    });
    const auto child = styled([&](css::style::style& s) { s.align_self = r.self; });
    const static_pos::static_pos sp = static_pos::flex_static_pos(*container, *child, 10, 110, 300, 100);
    // The pointer difference is the row's index, which names the failing case.
    SCOPED_TRACE(&r - rows);
    EXPECT_EQ(sp.x_kind, r.x);
    EXPECT_EQ(sp.y_kind, r.y);
    // The container runs from 10 to 110 across and from 300 to 100 down, so the centres are 60 and
    // 200.
    EXPECT_DOUBLE_EQ(sp.x, r.x == static_pos_x::left ? 10 : r.x == static_pos_x::right ? 110 : 60);
    EXPECT_DOUBLE_EQ(sp.y, r.y == static_pos_y::top ? 300 : r.y == static_pos_y::bottom ? 100 : 200);
  }
}

TEST(RegionBlocks, PlacedInTheirStripFromTheirSide) {
  page p;
  {
    // Works on a copy of the general record and puts it back whole, with a new page style in it.
    general g = *p.pi.general;
    css::page::page_style ps;
    // Fills all region slots with the initial style, so the region's own style gives no width and
    // its box has to take one from the content.
    ps.regions.fill(css::style::initial_style());
    g.page_style = held<css::page::page_style>(std::make_shared<const css::page::page_style>(ps));
    p.pi.general = g;
  }
  const auto small = styled([](css::style::style& s) {
    s.width = css::box::width_length{40};
    s.height = css::box::width_length{10};
    s.float_placement = css::box::float_placement_left{};
  });
  // Queues the block in the page info that is returned; nothing is placed until the next call.
  const page_info pi = page_stuff::add_region_block(p.pi, css::page::region::top_right, leaf(small));
  const auto [after, boxes] = positioned::place_region_blocks(pi, area{600, 0, 0, 300}, area{550, 50, 50, 250});
  // The queue must be empty afterwards, so that the block is not placed a second time.
  EXPECT_TRUE(after.accum->regions->empty());
  ASSERT_EQ(boxes.size(), 1u);
  // The top margin strip over the page area's width: the region's box
  // shrinks to its content and stands on the strip's right.
  EXPECT_DOUBLE_EQ(boxes[0].box_y, 600);
  // The strip spans 50 to 250, the width of the page area, so a box 40 wide at its right starts at
  // 250 - 40 = 210.
  EXPECT_DOUBLE_EQ(boxes[0].box_x, 210);
  EXPECT_DOUBLE_EQ(boxes[0].box_w, 40);
  const auto& inner = *std::get<box_content_alt::boxes>(boxes[0].box_content).children;
  ASSERT_EQ(inner.size(), 1u);
  // The block floats left, yet it still ends at 250, because the region's box is exactly as wide
  // as the block.
  EXPECT_DOUBLE_EQ(inner[0].box_x + inner[0].box_w, 250);
}

}  // namespace
}  // namespace zelvar::pack::abs_pos
