/*
 * Checks that turning a style or a block by a quarter moves each side to its new place. Clockwise,
 * left goes to the top, top to the right, right to the bottom and bottom to the left;
 * counter-clockwise is the reverse. The first test turns single styles, the others turn whole
 * block trees and look at the styles inside. Margins of different widths serve as markers that
 * show which way a block was turned, if at all.
 */
#include <gtest/gtest.h>

#include "pack/block/block.h"
#include "prepack/flex_old.h"
#include "style_fixture.h"

namespace zelvar::pack::block {
namespace {

using test::styled;

// Every side different, so a side landing in the wrong place shows.
const css::style::style_ptr sided = styled([](css::style::style& s) {
  s.margin_top = css::box::margin_length{1};
  s.margin_right = css::box::margin_length{2};
  s.margin_bottom = css::box::margin_length{3};
  s.margin_left = css::box::margin_length{4};
  s.padding_left = css::box::padding_length{7};
  s.width = css::box::width_length{100};
  auto b = std::make_shared<css::box::borders>(*s.borders);
  b->borders_border_left_width.value = 5;
  b->borders_border_left_style = css::box::line_style::dashed;
  // A corner moves with its sides: bottom left becomes top left in a clockwise turn.
  b->borders_border_bottom_left_radius = css::box::radius{css::box::radius_length{9}, css::box::radius_length{9}};
  s.borders = std::move(b);
  test::change_uninh(s, [](css::style::misc_uninh_props& u) {
    u.mu_left = css::box::position_offset_length{6};
    u.mu_max_height = css::box::max_width_length{50};
  });
});

TEST(Turning, QuarterTurnsMoveEverySide) {
  const auto cw = turn_style_cw(sided);
  EXPECT_EQ(cw->margin_top, (css::box::margin{css::box::margin_length{4}}));
  EXPECT_EQ(cw->margin_right, (css::box::margin{css::box::margin_length{1}}));
  EXPECT_EQ(cw->padding_top, (css::box::padding{css::box::padding_length{7}}));
  EXPECT_EQ(cw->borders->borders_border_top_width.value, 5);
  EXPECT_EQ(cw->borders->borders_border_top_style, css::box::line_style::dashed);
  EXPECT_EQ(cw->borders->borders_border_top_left_radius, (css::box::radius{css::box::radius_length{9}, css::box::radius_length{9}}));
  // The sizes swap axes along with the sides, so the width of 100 becomes the height, and the
  // maximum height below becomes the maximum width.
  EXPECT_EQ(cw->height, (css::box::width{css::box::width_length{100}}));
  EXPECT_EQ(cw->misc_uninh_props->mu_top, (css::box::position_offset{css::box::position_offset_length{6}}));
  EXPECT_EQ(cw->misc_uninh_props->mu_max_width, (css::box::max_width{css::box::max_width_length{50}}));
  // Counter-clockwise undoes it, and is what a vertical frame takes.
  EXPECT_TRUE(css::style::style_equal(turn_style_ccw(cw), sided));
  EXPECT_TRUE(css::style::style_equal(turn_style(css::box::writing_mode::vertical, cw), sided));
  EXPECT_EQ(turn_style_ccw(sided)->margin_top, (css::box::margin{css::box::margin_length{2}}));
  // Replacement borders stand as given.
  css::box::borders plain;
  plain.borders_border_right_width.value = 3;
  // Given borders are taken to be in the turned frame already. If they were turned as well, the
  // width of 3 would move from the right to the bottom.
  EXPECT_EQ(turn_style_cw(sided, plain)->borders->borders_border_right_width.value, 3);

  used_style::used_style u;
  u.used_padding_left = 8;
  u.used_borders.borders_border_bottom_width.value = 2;
  u.used_width = 40;
  // In a used style the padding and borders turn clockwise as above, but the used width stays a
  // width: 40 is not moved to the height.
  const auto t = turn_used_style(std::make_shared<const used_style::used_style>(u));
  EXPECT_EQ(t->used_padding_top, 8);
  EXPECT_EQ(t->used_borders.borders_border_left_width.value, 2);
  EXPECT_EQ(t->used_width, 40);
}

// Every block inside turns with its parent, inline blocks at any depth of
// spans and list markers included; positioned blocks keep their frame.
TEST(Turning, BlocksTurnWithEverythingInside) {
  namespace bc = prepack::bcontent_alt;
  using css::box::writing_mode;
  // The left margin makes a turn detectable, since a turned copy would carry the 4 on another side
  // and no longer equal this style.
  const auto positioned = styled([](css::style::style& s) {
    s.position = css::box::position_absolute{};
    s.margin_left = css::box::margin_length{4};
  });
  const prepack::block leaf{bc::blocks{}, sided};
  const prepack::block fixed{bc::blocks{}, positioned};
  // Puts the inline block inside a nested span, so the turn has to go down through the spans and
  // not just look at the paragraph's own list.
  prepack::nested_span span;
  span.span_content = prepack::spans({prepack::span(prepack::span_alt::inline_block{shared<prepack::block>(leaf)})});
  prepack::para para;
  para.para_spans = prepack::spans({prepack::span(span)});
  const prepack::block in_para{bc::para{shared<prepack::para>(para)}, sided};
  const prepack::block item{
      bc::list_item{prepack::list_item{prepack::marker_alt::outside{shared<prepack::block>(leaf)},
                                        prepack::blocks({leaf})}},
      sided};
  const prepack::block outer{bc::blocks{prepack::blocks({in_para, fixed, item}), std::nullopt}, sided};

  const prepack::block t = turn_block(writing_mode::vertical, outer);
  // The top margin tells the outcomes apart: 1 if the block was not turned, 4 if it was turned
  // clockwise and 2 if counter-clockwise.
  auto left_margin_moved = [](const prepack::block& b) {
    // Counter-clockwise, the right margin (2) comes to the top.
    return b.block_style->margin_top == css::box::margin{css::box::margin_length{2}};
  };
  EXPECT_TRUE(left_margin_moved(t));
  const auto& kids = std::get<bc::blocks>(t.block_content).content;
  // Ends the test here if a child was lost, before the indexing below could run past the end. Each
  // std::get below also checks that a block kept its kind, as it throws on any other.
  ASSERT_EQ(kids.size(), 3u);
  const auto& spans = *std::get<bc::para>(kids[0].block_content).value->para_spans;
  const auto& nested = std::get<prepack::nested_span>(spans[0]);
  EXPECT_TRUE(left_margin_moved(*std::get<prepack::span_alt::inline_block>((*nested.span_content)[0]).block));
  EXPECT_TRUE(css::style::style_equal(kids[1].block_style.ptr(), positioned));
  const auto& li = *std::get<bc::list_item>(kids[2].block_content).value;
  EXPECT_TRUE(left_margin_moved(**std::get<prepack::marker_alt::outside>(li.marker).block));
  EXPECT_TRUE(left_margin_moved(li.content[0]));
}

// A wrapping column flex container of the older model, not yet measured,
// turns its items and keeps their order; positioned children stay apart
// and unturned.
TEST(Turning, AnUnmeasuredWrappingColumnFlexContainerTurnsItsItems) {
  namespace bc = prepack::bcontent_alt;
  namespace fo = flex_old;
  // Shares only the right margin with the first item's style, so the two items can still be told
  // apart once both have a top margin of 2.
  const auto other = styled([](css::style::style& s) { s.margin_right = css::box::margin_length{2}; });
  const auto positioned = styled([](css::style::style& s) {
    s.position = css::box::position_absolute{};
    s.margin_right = css::box::margin_length{3};
  });
  const prepack::block leaf{bc::blocks{}, sided};
  const prepack::block second{bc::blocks{}, other};
  const prepack::block fixed{bc::blocks{}, positioned};
  // The positioned child stands between the two items, so setup_flex has to separate it from them,
  // and the order of the items can't simply be the order of the children.
  const prepack::block flex{bc::flex{fo::setup_flex(prepack::blocks({leaf, fixed, second}))}, sided};

  const prepack::block t = turn_block(css::box::writing_mode::vertical, flex);
  const auto& f = std::get<bc::flex>(t.block_content);
  // The setup is read through this pointer, so an empty one must end the test first.
  ASSERT_TRUE(f.value);
  const auto& setup = std::get<fo::computed_flex_alt::computed_flex_setup>(*f.value.ptr()).value;
  // Counter-clockwise, the right margin comes to the top.
  auto top_margin = [](const prepack::block& b) { return b.block_style->margin_top; };
  const auto& items = *setup.flex_setup_items;
  const auto& abspos = *setup.flex_setup_abspos;
  const auto& children = *setup.flex_setup_children;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(top_margin(items[0]), (css::box::margin{css::box::margin_length{2}}));
  EXPECT_EQ(top_margin(items[1]), (css::box::margin{css::box::margin_length{2}}));
  // The top margins alone would not show a swap of the items; the full style does.
  EXPECT_TRUE(css::style::style_equal(items[1].block_style.ptr(), turn_style_ccw(other)));
  // The numbers count only the items: the positioned child between them takes none, or the second
  // item would have 3.
  EXPECT_EQ(setup.flex_setup_item_src_orders, (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(abspos.size(), 1u);
  EXPECT_TRUE(css::style::style_equal(abspos[0].block_style.ptr(), positioned));
  // The list of children keeps all three blocks, and its entries must be turned as well, not just
  // the separate list of items.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(top_margin(children[0]), (css::box::margin{css::box::margin_length{2}}));
}

}  // namespace
}  // namespace zelvar::pack::block
