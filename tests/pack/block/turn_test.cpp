#include <gtest/gtest.h>

#include "pack/block/block.h"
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
  EXPECT_EQ(turn_style_cw(sided, plain)->borders->borders_border_right_width.value, 3);

  used_style::used_style u;
  u.used_padding_left = 8;
  u.used_borders.borders_border_bottom_width.value = 2;
  u.used_width = 40;
  const auto t = turn_used_style(std::make_shared<const used_style::used_style>(u));
  EXPECT_EQ(t->used_padding_top, 8);
  EXPECT_EQ(t->used_borders.borders_border_left_width.value, 2);
  EXPECT_EQ(t->used_width, 40);
}

}  // namespace
}  // namespace zelvar::pack::block
