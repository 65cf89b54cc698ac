/*
 * Tests flex columns in two steps: make_col_frag_info turns a container style and its blocks into
 * a flex_col with used heights and spacing, and pack_flex_col_items places such a column in an
 * area. The placing tests mostly write the flex_col by hand, so they do not depend on the sizing
 * step. What does not fit comes back as another flex_col, which can be packed again as a remaining
 * element. The last tests go through block packing instead, and for that they install the flex
 * stages in a shared table and put the old table back at the end.
 */
#include "pack/flex/col.h"

#include <gtest/gtest.h>

#include <chrono>

#include "pack/block/blocks.h"
#include "pack/flex/flex_stages.h"
#include "pack/stage_fixture.h"

namespace zelvar::pack::flex::col {
namespace {

namespace bc = prepack::bcontent_alt;
namespace box = css::box;
using areas::area;

using page = test::stage_page;

// An item: a block of the given height property with its flex factors,
// min-height 0, further changes by `more`.
template <class F>
prepack::block item(double height, double grow, double shrink, F&& more) {
  // The initial style is shared and its uninherited part is held as const, so both are copied
  // before they are changed. `more` runs after the defaults and can override them, and it must run
  // before `u` is moved into the style, which leaves `u` null.
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->height = box::width_length{height};
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  u->mu_flex_grow.value = grow;
  u->mu_flex_shrink.value = shrink;
  u->mu_min_height = box::min_width_length{0};
  more(*s, *u);
  s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  return prepack::block{bc::blocks{}, css::style::style_ptr(std::move(s))};
}
prepack::block item(double height, double grow = 0, double shrink = 1) {
  return item(height, grow, shrink, [](auto&, auto&) {});
}

template <class F>
css::style::style_ptr container(F&& more) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  u->mu_flex_direction = box::flex_direction::flex_column;
  more(*u);
  s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  return s;
}
css::style::style_ptr column() {
  return container([](auto&) {});
}

// No height stands for an indefinite one. The default width of 100 matches the width of the areas
// used for placing.
used_style::used_style sized(std::optional<double> height, double width = 100) {
  used_style::used_style u;
  u.used_width = width;
  u.used_height = height;
  return u;
}

std::vector<double> heights(const prepack::flex_col& c) {
  std::vector<double> out;
  for (const auto& i : c.flex_col_items) out.push_back(i.flex_col_item_used_height);
  return out;
}

TEST(FlexColumnSizing, FlexibleHeights) {
  const page p;
  struct sizing_case {
    const char* what;
    double height;
    std::vector<prepack::block> items;
    std::vector<double> expected;
  };
  // Traced in order. 240 less 150 leaves 90, shared 1 to 2 as 30 and 60. 100 points are free, and
  // a factor of 0.25 takes 25 of them. Bases of 300 are 60 too tall, so the items lose 20 and 40,
  // in the ratio of their bases. In the last case each item would get 70 and reach 120; the first
  // is held at 60, and the second then takes all that remains, 180.
  const sizing_case cases[] = {
      {"grow 1, 2 and 0", 240, {item(50, 1), item(50, 2), item(50, 0)}, {80, 110, 50}},
      {"a factor below 1 takes its share only", 140, {item(40, 0.25)}, {65}},
      {"shrink in proportion to the base", 240, {item(100, 0, 1), item(200, 0, 1)}, {80, 160}},
      {"a maximum freezes and the rest goes on", 240,
       {item(50, 1, 1, [](auto&, auto& u) { u.mu_max_height = box::max_width_length{60}; }), item(50, 1)},
       {60, 180}},
  };
  for (const auto& c : cases) {
    const auto [col, after] = make_col_frag_info(*column(), sized(c.height), c.items, p.pi);
    EXPECT_EQ(heights(col), c.expected) << c.what;
    EXPECT_EQ(col.flex_col_overflow, prepack::flex_col_overflow::flex_col_does_not_overflow) << c.what;
  }
}

TEST(FlexColumnSizing, FreeSpaceAutoMarginsAndOverflow) {
  const page p;
  const auto auto_top = [](auto& s, auto&) { s.margin_top = box::margin_auto{}; };
  const auto end = container([](auto& u) { u.mu_justify_content = box::justify_content::flex_end; });
  {
    // The auto margin takes the 100 points left; justify-content does nothing.
    const auto col = make_col_frag_info(*end, sized(200), {item(50), item(50, 0, 1, auto_top)}, p.pi).first;
    EXPECT_EQ(col.flex_col_auto_margins, 100);
    EXPECT_EQ(col.flex_col_offset, 0);
    EXPECT_EQ(col.flex_col_end_offset, 0);
  }
  {
    // The same 100 free points, with no auto margin to take them, become leading space, which
    // pushes the items to the end.
    const auto col = make_col_frag_info(*end, sized(200), {item(50), item(50)}, p.pi).first;
    EXPECT_EQ(col.flex_col_offset, 100);
    EXPECT_EQ(col.flex_col_end_offset, 0);
  }
  {
    // Items that cannot shrink overflow; an auto margin then gets nothing.
    const auto col = make_col_frag_info(*column(), sized(100), {item(80, 0, 0), item(80, 0, 0, auto_top)}, p.pi).first;
    // 100 less 160 is -60: the overflow is kept as a negative end offset, and placing uses it to
    // bring the column's end back to its own height.
    EXPECT_EQ(col.flex_col_end_offset, -60);
    EXPECT_EQ(col.flex_col_auto_margins, 0);
    EXPECT_EQ(col.flex_col_overflow, prepack::flex_col_overflow::flex_col_overflows);
    EXPECT_EQ(col.flex_col_shrink, prepack::flex_col_shrink::may_shrink);
  }
  {
    // Without a definite height the column is as tall as its items.
    const auto col = make_col_frag_info(*column(), sized(std::nullopt), {item(30, 1), item(40, 1)}, p.pi).first;
    // The grow factors have no effect here, since without a height there is no free space to share
    // out.
    EXPECT_EQ(heights(col), (std::vector<double>{30, 40}));
  }
}

TEST(FlexColumnSizing, OrderReversalAndStretch) {
  const page p;
  const auto reversed = container([](auto& u) { u.mu_flex_direction = box::flex_direction::flex_column_reverse; });
  const auto first = [](auto&, auto& u) { u.mu_order = -1; };
  // Source orders count from 1 in the order the blocks are given, before any sorting, so they show
  // where each item came from.
  const auto col = make_col_frag_info(*reversed, sized(300), {item(10), item(20), item(30, 0, 1, first)}, p.pi).first;
  std::vector<std::int64_t> orders;
  for (const auto& i : col.flex_col_items) orders.push_back(i.flex_col_item_src_order);
  // Sorted by order (3, 1, 2), then reversed for column-reverse.
  EXPECT_EQ(orders, (std::vector<std::int64_t>{2, 1, 3}));
  // Stretched items take the width less their edges, within max-width.
  const auto padded = [](auto& s, auto&) { s.padding_left = box::padding_length{10}; };
  const auto capped = [](auto&, auto& u) { u.mu_max_width = box::max_width_length{50}; };
  const auto start = [](auto& s, auto&) { s.align_self = box::align_items::flex_start; };
  const auto w = make_col_frag_info(*column(), sized(300),
                                    {item(10, 0, 1, padded), item(10, 0, 1, capped), item(10, 0, 1, start)}, p.pi)
                     .first;
  // The container is 100 wide: 10 of padding leaves 90, and the maximum cuts the second item to
  // 50. The third is not stretched, so no used width is set for it.
  EXPECT_EQ(w.flex_col_items[0].flex_col_item_used_width, std::optional<double>(90));
  EXPECT_EQ(w.flex_col_items[1].flex_col_item_used_width, std::optional<double>(50));
  EXPECT_EQ(w.flex_col_items[2].flex_col_item_used_width, std::nullopt);
}

TEST(FlexItems, RatiosAndAutomaticMinimums) {
  const page p;
  // A 200 x 100 pixel image: ratio 2 whatever its resolution.
  images::image_id id;
  id.image_info.image_width = 200;
  id.image_info.image_height = 100;
  auto picture = [&](auto&& more) {
    auto s = std::make_shared<css::style::style>(*css::style::initial_style());
    auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
    more(*s, *u);
    s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
    return prepack::block{bc::image{id}, css::style::style_ptr(std::move(s))};
  };
  const prepack::block image = picture([](auto& s, auto& u) {
    s.height = box::width_length{100};
    // With a content basis the base size has to come from the image itself, here its height of 100
    // times the ratio of 2.
    u.mu_flex_basis = box::flex_basis_content{};
    u.mu_overflow = box::overflow::hidden;
  });
  EXPECT_EQ(intrinsic_ratio(image), std::optional<double>(2));
  // The 30 is the item's content size, which the automatic minimum is compared with below.
  const item_info info{0, image, {}, 30, 500};
  const frag_info f = make_frag_info(physical_axis::ax_horizontal, true, 400.0, 400.0, 300.0, info);
  // In a row the height goes through the ratio.
  EXPECT_EQ(flex_base_size(physical_axis::ax_horizontal, 400.0, 300.0, info, f), std::optional<double>(200));
  // An image keeps its automatic minimum even with overflow hidden: the
  // content size (30) below the transferred size (200).
  EXPECT_EQ(f.fi_min_main_size, 30);
  // Any other block with overflow hidden has no automatic minimum.
  prepack::block plain = item(10, 0, 1, [](auto&, auto& u) {
    u.mu_overflow = box::overflow::hidden;
    // The minimum is set to auto on purpose: the 0 expected below then comes from the hidden
    // overflow and not from an explicit minimum. The content size is again 30, so the two blocks
    // differ in kind and not in measure.
    u.mu_min_width = box::min_width_auto{};
  });
  const item_info other{0, plain, {}, 30, 500};
  EXPECT_EQ(make_frag_info(physical_axis::ax_horizontal, true, 400.0, 400.0, 300.0, other).fi_min_main_size, 0);
  EXPECT_EQ(intrinsic_ratio(plain), std::nullopt);
}

// ---- Placing ----

prepack::flex_col placed_column(std::vector<prepack::block> blocks, double offset, double between, double end) {
  prepack::flex_col c;
  std::int64_t n = 0;
  for (auto& b : blocks) {
    // Each block needs a fixed height, as std::get throws on an auto one. The value is used as the
    // item's used height with no flexing, so a test knows every position in advance.
    const double h = std::get<box::width_length>(b.block_style->height).value;
    c.flex_col_items.push_back(prepack::flex_col_item{b, h, std::nullopt, ++n});
  }
  c.flex_col_width = 100;
  c.flex_col_offset = offset;
  c.flex_col_between = between;
  c.flex_col_end_offset = end;
  return c;
}

const flexlinebox& line_of(const block::packed<block::bcontent_res>& r) {
  // Throws if nothing was packed, so a test that expects a box fails here and does not read an
  // empty result.
  return std::get<box_content_alt::flex>(std::get<block::bcontent_res_alt::packed_main>(r.res).content).lines->at(0);
}
const prepack::flex_col* rest_of(const block::packed<block::bcontent_res>& r) {
  // Null means that the column was finished. Otherwise the pointer leads into what `r` holds, so
  // `r` must outlive it.
  const auto* rem = std::get_if<block::remaining<prepack::bcontent>>(&std::get<block::bcontent_res_alt::packed_main>(r.res).rest);
  return rem ? &*std::get<bc::computed_flex_col>(rem->rest).value : nullptr;
}

TEST(FlexColumnPlacing, ItemsSpacingAndEnds) {
  const page p;
  const prepack::element_type first = prepack::element_type_alt::original{};
  // The area runs from y = 500 down to 0 and is 100 wide; y falls as items are placed.
  const auto a = areas::from_area(area{500, 0, 0, 100});
  const auto r = pack_flex_col_items(first, *column(), placed_column({item(50), item(60)}, 10, 5, 20), a, p.pi);
  const flexlinebox& line = line_of(r);
  ASSERT_EQ(line.flexlinebox_items->size(), 2u);
  // 500 less the offset of 10 is 490. The first item's 50 and the spacing of 5 lead to 435, the
  // second item ends at 375, and the end offset of 20 gives 355. The line's height is the whole
  // way, 500 - 355 = 145.
  EXPECT_EQ((*line.flexlinebox_items)[0].box_y, 490);
  EXPECT_EQ((*line.flexlinebox_items)[1].box_y, 435);
  EXPECT_EQ(r.areas.container.top, 355);  // below the 20-point end offset
  EXPECT_EQ(line.flexlinebox_h, 145);
  EXPECT_EQ(rest_of(r), nullptr);
  // A negative end offset moves the top back up: the column ends at its
  // own height.
  const auto over = pack_flex_col_items(first, *column(), placed_column({item(50), item(60)}, 0, 0, -30), a, p.pi);
  // The items end at 390, and the offset of -30 raises that to 420.
  EXPECT_EQ(over.areas.container.top, 420);
  // Leading space larger than the room: nothing here, where a later page
  // may offer more.
  page used;
  // With this flag off, a later page may have more room, so packing can decline. With it on,
  // declining would gain nothing and the column has to make progress here.
  used.pi.flags.max_page_area = false;
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_flex_col_items(first, *column(), placed_column({item(50)}, 600, 0, 0), a, used.pi).res));
  // Where no page offers more, the space takes the whole area and what is
  // left of it goes on before the item.
  ASSERT_TRUE(p.pi.flags.max_page_area);
  const auto tall = pack_flex_col_items(first, *column(), placed_column({item(50)}, 600, 0, 0), a, p.pi);
  EXPECT_TRUE(line_of(tall).flexlinebox_items->empty());
  EXPECT_EQ(tall.areas.container.top, 0);
  const prepack::flex_col* rest = rest_of(tall);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->flex_col_items.size(), 1u);
  // 600 of leading space less the 500 used up here.
  EXPECT_EQ(rest->flex_col_offset, 100);
}

TEST(FlexColumnPlacing, BreaksCarryTheRest) {
  const page p;
  const prepack::element_type first = prepack::element_type_alt::original{};
  {
    // The spacing before the third item does not fit: what is left of it
    // opens the next fragment.
    const auto a = areas::from_area(area{125, 0, 0, 100});
    const auto r = pack_flex_col_items(first, *column(), placed_column({item(50), item(50), item(10)}, 0, 20, 0), a,
                                       p.pi);
    EXPECT_EQ(line_of(r).flexlinebox_items->size(), 2u);
    const prepack::flex_col* rest = rest_of(r);
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(rest->flex_col_items.size(), 1u);
    // The two items and the spacing between them use 120 of the 125 points. The next spacing of 20
    // finds 5 left, so 15 of it is carried over. The fragment still fills its area down to 0.
    EXPECT_EQ(rest->flex_col_offset, 15);
    EXPECT_EQ(r.areas.container.top, 0);
  }
  {
    // An item split by the break ends the fragment; its rest continues
    // first, with its height, source order and no spacing.
    const auto a = areas::from_area(area{100, 0, 0, 100});
    const auto r = pack_flex_col_items(first, *column(), placed_column({item(30), item(120), item(10)}, 0, 5, 0), a,
                                       p.pi);
    // The first item and the spacing take 35, which leaves 65 for an item of 120. Its first part
    // counts as a placed box, while its rest comes first in the remainder, ahead of the untouched
    // third item.
    EXPECT_EQ(line_of(r).flexlinebox_items->size(), 2u);
    const prepack::flex_col* rest = rest_of(r);
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(rest->flex_col_items.size(), 2u);
    EXPECT_EQ(rest->flex_col_items[0].flex_col_item_src_order, 2);
    // The item keeps its full used height of 120, not the part still to be placed.
    EXPECT_EQ(rest->flex_col_items[0].flex_col_item_used_height, 120);
    EXPECT_EQ(rest->flex_col_offset, 0);
    const auto next = pack_flex_col_items(prepack::element_type_alt::remaining{}, *column(), *rest, a, p.pi);
    const flexlinebox& line = line_of(next);
    ASSERT_EQ(line.flexlinebox_items->size(), 2u);
    EXPECT_EQ((*line.flexlinebox_items)[0].box_y, 100);  // no spacing before the rest
    // The height of the continued part is read from the box, so the check covers only the spacing
    // of 5 that follows it.
    EXPECT_EQ((*line.flexlinebox_items)[1].box_y, 100 - (*line.flexlinebox_items)[0].box_h - 5);
    EXPECT_EQ(rest_of(next), nullptr);
  }
}

TEST(FlexColumnPlacing, PositionedChildrenInTheFirstFragmentOnly) {
  const page p;
  const auto centred = container([](auto& u) { u.mu_justify_content = box::justify_content::center; });
  auto abs = item(10, 0, 1, [](auto& s, auto&) { s.position = box::position_absolute{}; });
  const auto [col, after] = make_col_frag_info(*centred, sized(100), {item(20), abs}, p.pi);
  // An absolutely positioned child is kept apart from the items: it takes no part in sizing and
  // gets no box in the line.
  ASSERT_EQ(col.flex_col_abspos->size(), 1u);
  const auto a = areas::from_area(area{500, 0, 0, 100});
  const auto r = pack_flex_col_items(prepack::element_type_alt::original{}, *centred, col, a, p.pi);
  const auto met = rlist::to_list(r.pi.accum->abs_blocks);
  ASSERT_EQ(met.size(), 1u);
  EXPECT_EQ(met[0].pos.ptr()->y_kind, static_pos::static_pos_y::center);
  // The column runs from 500 to 400, so its middle is 450. The position is worked out as if the
  // child were alone in the column, whatever the 20-point item takes.
  EXPECT_EQ(met[0].pos.ptr()->y, 450);  // the middle of the 100-point column
  // The same column is packed again, its positioned child still listed; only the element type
  // differs. Reporting the child in each fragment would place it more than once.
  const auto later = pack_flex_col_items(prepack::element_type_alt::remaining{}, *centred, col, a, p.pi);
  EXPECT_TRUE(rlist::to_list(later.pi.accum->abs_blocks).empty());
}

TEST(FlexColumnPlacing, ThroughBlockPacking) {
  // A column container reaches the flex stage from block packing; a
  // wrapping container fails by name while wrapping is not built.
  stages::registry r = stages::stages();
  flex_stages::add_flex_stages(r);
  // set_stages replaces the table that block packing looks in and returns the former one. Block
  // packing finds the flex stage only through this table, so it must be set before the first flow.
  const stages::registry before = stages::set_stages(r);
  const page p;
  auto style = std::make_shared<css::style::style>(*column());
  style->height = box::width_length{200};
  const prepack::block flex{bc::flex_col{std::vector{item(50, 1), item(50, 1)}}, css::style::style_ptr(style)};
  auto flow = [&](const prepack::block& b) {
    return blocks::pack_blocks(used_style::zero_used_style(), box::direction::ltr, false, std::nullopt, std::nullopt,
                               prepack::blocks(std::vector{b}), p.pi, margin_collapsing::margin_eater{},
                               margin_collapsing::margin_eater{}, areas::from_area(area{500, 0, 0, 100}));
  };
  const auto out = flow(flex);
  const auto& m = std::get<blocks::blocks_res_alt::packed_main>(out.res);
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0].box_h, 200);
  const auto& lines = *std::get<box_content_alt::flex>(m.boxes[0].box_content).lines;
  // Both items grow from 50 to 100 in the 200-point column, so the second starts at 500 - 100 =
  // 400.
  EXPECT_EQ((*lines.at(0).flexlinebox_items)[1].box_y, 400);
  // The wrapping row model is reached through the same dispatch.
  const prepack::block rows{bc::flex_rows{std::vector{item(50)}}, css::style::initial_style()};
  const auto packed_rows = flow(rows);
  const auto& w = std::get<blocks::blocks_res_alt::packed_main>(packed_rows.res);
  ASSERT_EQ(w.boxes.size(), 1u);
  EXPECT_EQ(std::get<box_content_alt::flex>(w.boxes[0].box_content).lines->size(), 1u);
  EXPECT_EQ(w.boxes[0].box_h, 50);
  stages::set_stages(before);
}

TEST(FlexColumnPlacing, NestedColumnsPackInPolynomialTime) {
  // Each level sizes its item by packing it and packs it again to place
  // it; forty levels would never end if each doubled the work below.
  stages::registry r = stages::stages();
  flex_stages::add_flex_stages(r);
  const stages::registry before = stages::set_stages(r);
  const page p;
  prepack::block inner = item(10);
  // Each turn wraps the column built so far in a new one, with the 10-point item innermost. No
  // level adds height, which is why the outermost box is still 10 high.
  for (int i = 0; i < 40; ++i) inner = prepack::block{bc::flex_col{std::vector{inner}}, column()};
  const auto start = std::chrono::steady_clock::now();
  const auto out = blocks::pack_blocks(used_style::zero_used_style(), box::direction::ltr, false, std::nullopt,
                                       std::nullopt, prepack::blocks(std::vector{inner}), p.pi,
                                       margin_collapsing::margin_eater{}, margin_collapsing::margin_eater{},
                                       areas::from_area(area{500, 0, 0, 100}));
  EXPECT_EQ(std::get<blocks::blocks_res_alt::packed_main>(out.res).boxes.at(0).box_h, 10);
  // Doubling at each of the forty levels would mean about 10^12 packings of the innermost item, so
  // a generous limit is enough to tell the two growth rates apart. The steady clock keeps system
  // time changes out of the measurement.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  // Tests that run later in the same process use this table too.
  stages::set_stages(before);
}

}  // namespace
}  // namespace zelvar::pack::flex::col
