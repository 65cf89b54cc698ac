/*
 * Checks how the used width, height, offsets and margins of absolutely positioned boxes are solved
 * from what a style gives and from the container's size. Helpers turn a few numbers into a style,
 * make a base used style from it and pass both to the rules, and the tests read their results off
 * the returned record. The horizontal cases are one table run through a loop, while the vertical
 * ones share a lambda with the container height fixed at 300.
 */
#include "pack/block/box_rules_abs.h"

#include <gtest/gtest.h>

#include "base/abort.h"
#include "style_fixture.h"

namespace zelvar::pack::box_rules_abs {
namespace {

namespace box = css::box;
using css::style::style;
using css::style::style_ptr;
using static_pos::static_pos_x;
using static_pos::static_pos_y;
using test::change_uninh;
using test::styled;
using used_style::used_style_ptr;

// The content's least and preferred widths, whatever width is passed in. They lie far apart so
// that a shrink-to-fit result here is set by the room left and not by either end.
const box_rules::outer_widths measure = [](double) { return std::pair{50.0, 500.0}; };

used_style_ptr horizontal(const style_ptr& s, std::optional<double> width, double c,
                          box::direction dir = box::direction::ltr, static_pos_x side = static_pos_x::left,
                          double d = 0, prepack::element_type type = prepack::element_type_alt::original{}) {
  const auto base = box_rules::make_used_style(*s, true, {}, c, c);
  return apply_absolute_rules(true, dir, width, *s, type, measure, side, base, c, c, d);
}

// An offset passed as nullopt leaves the style's own value alone, and the rules then solve for
// that side. Margins are auto unless given.
style_ptr offsets(std::optional<double> l, std::optional<double> r, box::margin ml = box::margin_auto{},
                  box::margin mr = box::margin_auto{}) {
  return styled([&](style& s) {
    s.margin_left = ml;
    s.margin_right = mr;
    change_uninh(s, [&](auto& u) {
      if (l) u.mu_left = box::position_offset_length{*l};
      if (r) u.mu_right = box::position_offset_length{*r};
    });
  });
}

double off_left(const used_style_ptr& u) { return used_style::used_offset_left(*u); }
double off_right(const used_style_ptr& u) { return used_style::used_offset_right(*u); }

TEST(AbsoluteRules, HorizontalEquation) {
  struct abs_case {
    const char* what;
    style_ptr s;
    std::optional<double> width;
    double c;
    box::direction dir;
    static_pos_x side;
    double d;
    double w, l, r, ml, mr;
  };
  const box::margin m10 = box::margin_length{10}, m20 = box::margin_length{20};
  const auto ltr = box::direction::ltr, rtl = box::direction::rtl;
  // With both offsets and a width, 500 - 50 - 50 - 100 leaves 300, so two auto margins get 150
  // each, and a left margin of 20 leaves 280 for the right. A width of 450 leaves -50, which goes
  // whole to the end margin while the start margin is 0. With no offsets and no width, a static
  // left edge at 30 leaves 370, which lies between 50 and 500 and becomes the width. A static
  // centre at 200 puts a box of 100 at 150 from either side.
  const abs_case cases[] = {
      {"auto margins share", offsets(50, 50), 100, 500, ltr, static_pos_x::left, 0, 100, 50, 50, 150, 150},
      {"one margin given", offsets(50, 50, m20), 100, 500, ltr, static_pos_x::left, 0, 100, 50, 50, 20, 280},
      {"overflow ltr", offsets(50, 50), 450, 500, ltr, static_pos_x::left, 0, 450, 50, 50, 0, -50},
      {"overflow rtl", offsets(50, 50), 450, 500, rtl, static_pos_x::left, 0, 450, 50, 50, -50, 0},
      {"surplus to the end margin", offsets(50, 50, m10, m10), 100, 500, ltr, static_pos_x::left, 0, 100, 50, 50, 10,
       290},
      {"surplus to the end margin rtl", offsets(50, 50, m10, m10), 100, 500, rtl, static_pos_x::left, 0, 100, 50, 50,
       290, 10},
      {"static left shrinks to fit", offsets({}, {}), {}, 400, ltr, static_pos_x::left, 30, 370, 30, 0, 0, 0},
      {"static right", offsets({}, {}), {}, 400, ltr, static_pos_x::right, 30, 370, 0, 30, 0, 0},
      {"static centre", offsets({}, {}), 100, 400, ltr, static_pos_x::center, 200, 100, 150, 150, 0, 0},
      {"left given", offsets(10, {}), {}, 400, ltr, static_pos_x::left, 0, 390, 10, 0, 0, 0},
      {"right given with width", offsets({}, 30), 100, 400, ltr, static_pos_x::left, 0, 100, 270, 30, 0, 0},
  };
  for (const auto& c : cases) {
    const auto u = horizontal(c.s, c.width, c.c, c.dir, c.side, c.d);
    EXPECT_EQ(u->used_width, c.w) << c.what;
    EXPECT_EQ(off_left(u), c.l) << c.what;
    EXPECT_EQ(off_right(u), c.r) << c.what;
    EXPECT_EQ(used_style::used_margin_left(*u), c.ml) << c.what;
    EXPECT_EQ(used_style::used_margin_right(*u), c.mr) << c.what;
  }
}

TEST(AbsoluteRules, BothOffsetsGiveTheWidthAndContinuationsKeepTheirs) {
  const auto s = styled([](style& s) {
    s.padding_left = s.padding_right = box::padding_length{5};
    change_uninh(s, [](auto& u) {
      u.mu_left = box::position_offset_length{10};
      u.mu_right = box::position_offset_length{20};
    });
  });
  // Padding is taken off as well: 300 - 10 - 20 - 5 - 5 is 260.
  EXPECT_EQ(horizontal(s, std::nullopt, 300)->used_width, 260);
  // Shrinking to fit would fill the container's 400, so a width of 123 can only have come from the
  // earlier fragment.
  const prepack::element_type cont = prepack::element_type_alt::remaining{prepack::prev_frag_size{40, 123}};
  EXPECT_EQ(horizontal(offsets({}, {}), std::nullopt, 400, box::direction::ltr, static_pos_x::left, 0, cont)
                ->used_width,
            123);
}

TEST(AbsoluteRules, VerticalEquation) {
  auto vertical = [](std::optional<double> top, std::optional<double> bottom, std::optional<double> h,
                     static_y st = {}) {
    const auto s = styled([&](style& s) {
      s.margin_top = s.margin_bottom = box::margin_auto{};
      change_uninh(s, [&](auto& u) {
        if (top) u.mu_top = box::position_offset_length{*top};
        if (bottom) u.mu_bottom = box::position_offset_length{*bottom};
      });
    });
    return height_absolute_rules(st, 300.0, h, *s, box_rules::make_used_style(*s, true, {}, 300, 300), 300);
  };
  auto top = [](const used_style_ptr& u) { return used_style::used_offset_top(*u); };
  auto bottom = [](const used_style_ptr& u) { return used_style::used_offset_bottom(*u); };

  auto u = vertical(10, 20, std::nullopt);
  EXPECT_EQ(u->used_height, 270);
  // With one offset and no height, the height and the other edge both stay undefined, since
  // neither can be known before the content's height is.
  u = vertical(10, std::nullopt, std::nullopt);
  EXPECT_EQ(u->used_height, std::nullopt);
  EXPECT_EQ(top(u), 10);
  EXPECT_EQ(bottom(u), std::nullopt);
  // Static centre and top both fix the top edge.
  u = vertical(std::nullopt, std::nullopt, 40, static_y{static_pos_y::center, 25});
  EXPECT_EQ(top(u), 25);
  EXPECT_EQ(bottom(u), std::nullopt);
  u = vertical(std::nullopt, std::nullopt, 40, static_y{static_pos_y::bottom, 25});
  EXPECT_EQ(bottom(u), 25);
  EXPECT_EQ(top(u), std::nullopt);
  // Height and both offsets: auto margins split the rest, even negative.
  u = vertical(10, 20, 300);
  EXPECT_EQ(used_style::used_margin_top(*u), -15);
  EXPECT_EQ(used_style::used_margin_bottom(*u), -15);
  u = vertical(std::nullopt, 20, 100);
  EXPECT_EQ(top(u), 180);
}

TEST(AbsoluteRules, NoContainerHeightIsAProgramError) {
  const auto s = css::style::initial_style();
  const auto base = box_rules::make_used_style(*s, true, {}, 300, 300);
  try {
    // A static position makes this the absolute case, which cannot do without a container height.
    // The FAIL below catches a call that returns quietly, and the message is compared so that
    // another program error does not pass.
    height_absolute_rules(static_y{}, std::nullopt, std::nullopt, *s, base, 300);
    FAIL() << "no error";
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "absolute block: container height undefined.");
  }
  // Other kinds need no container height: they only take their margins.
  const auto u = height_absolute_rules(std::nullopt, std::nullopt, 12.0, *s, base, 300);
  EXPECT_EQ(u->used_height, 12);
}

}  // namespace
}  // namespace zelvar::pack::box_rules_abs
