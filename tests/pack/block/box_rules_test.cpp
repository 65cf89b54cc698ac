/*
 * Checks the width, margin and height rules for boxes in normal flow, shrink-to-fit boxes and flex
 * items, and the memo that keeps used styles already made. Most tests build a style, make a base
 * used style from it with padding and borders resolved, and then run one rule over that base,
 * because the rules read both records. Widths may depend on measured content, so measuring is
 * passed in as a callback, and the tests give fixed numbers or a callback that fails when called.
 * The last test compares remembered records with freshly made ones over two rounds, and clears the
 * shared store before and after.
 */
#include "pack/block/box_rules.h"

#include <gtest/gtest.h>

#include "base/abort.h"
#include "base/canon.h"
#include "pack/block/box_rules_abs.h"
#include "style_fixture.h"

namespace zelvar::pack::box_rules {
namespace {

namespace box = css::box;
using css::style::style;
using css::style::style_ptr;
using test::change_uninh;
using test::styled;
using used_style::used_margin_left;
using used_style::used_margin_right;
using used_style::used_style_ptr;

used_style_ptr base_used(const style_ptr& s, double base) { return make_used_style(*s, true, {}, base, base); }

// For widths that can be settled without looking at the content. A call is recorded as a failure
// but still returns a value, so the test runs on to its other expectations.
const content_widths no_measure = []() -> std::pair<double, double> {
  ADD_FAILURE() << "content measured without a keyword";
  return {0, 0};
};

TEST(BoxRules, SpecifiedWidthIsAContentWidth) {
  const auto bb = styled([](style& s) {
    s.width = box::width_percent{50};
    s.padding_left = s.padding_right = s.padding_top = s.padding_bottom = box::padding_length{20};
    test::set_border_widths(s, 2);
    change_uninh(s, [](auto& u) { u.mu_box_sizing = box::box_sizing::border_box; });
  });
  // Half of 400 is 200 for the border box; two paddings of 20 and two borders of 2 come off, which
  // leaves 156 for the content.
  EXPECT_EQ(specified_width(*bb, *base_used(bb, 400), 400, no_measure), 156);
  const auto pl = styled([](style& s) { s.width = box::width_percent_plus_length{10, -50}; });
  // 10% of 300 less 50 is -20, and a content width stops at 0. The margin at the end of this test
  // has the same numbers and keeps its -20, because margins may be negative.
  EXPECT_EQ(specified_width(*pl, *base_used(pl, 300), 300, no_measure), 0);
  const auto kw = styled([](style& s) { s.width = box::width_max_content{}; });
  // The pair holds the least width first and the preferred width second, so max-content picks 90.
  EXPECT_EQ(specified_width(*kw, *base_used(kw, 300), 300, [] { return std::pair{40.0, 90.0}; }), 90);
  // An auto width gives nullopt rather than 0, which leaves the choice of width to the rule that
  // runs next.
  EXPECT_EQ(specified_width(*css::style::initial_style(), *base_used(css::style::initial_style(), 300), 300,
                            no_measure),
            std::nullopt);
  const auto ml = styled([](style& s) { s.margin_left = box::margin_percent_plus_length{10, -50}; });
  EXPECT_EQ(left_margin_value(*ml, true, 300), -20);
}

TEST(BoxRules, InFlowEquation) {
  struct inflow_case {
    const char* what;
    std::optional<double> width;
    box::margin left, right;
    double container;
    box::direction dir;
    double used_width, margin_left, margin_right;
  };
  const box::margin a = box::margin_auto{};
  const box::margin m60 = box::margin_length{60};
  const box::margin m10 = box::margin_length{10};
  // Margins and content width must add up to the container. With a width of 300 in 500, two auto
  // margins share 200; in 200 they would share -100, so the start margin becomes 0 and the end
  // margin takes it all. An auto width takes what the margins leave, 100 - 60 - 60 = -20, and is
  // not stopped at 0 here. When everything is given, the end margin gives way: 500 - 100 - 10 =
  // 390, on the right or the left by direction.
  const inflow_case cases[] = {
      {"auto margins centre", 300, a, a, 500, box::direction::ltr, 300, 100, 100},
      {"overflow ltr", 300, a, a, 200, box::direction::ltr, 300, 0, -100},
      {"overflow rtl", 300, a, a, 200, box::direction::rtl, 300, -100, 0},
      {"auto width may go negative", std::nullopt, m60, m60, 100, box::direction::ltr, -20, 60, 60},
      {"both given ltr: end margin absorbs", 100, m10, m10, 500, box::direction::ltr, 100, 10, 390},
      {"both given rtl: end margin absorbs", 100, m10, m10, 500, box::direction::rtl, 100, 390, 10},
      {"left auto takes the rest", 100, a, m10, 500, box::direction::ltr, 100, 390, 10},
  };
  for (const auto& c : cases) {
    const auto s = styled([&](style& s) {
      s.margin_left = c.left;
      s.margin_right = c.right;
    });
    const auto u = inflow_width_rule(*s, true, c.dir, c.width, base_used(s, c.container), c.container, c.container);
    EXPECT_EQ(u->used_width, c.used_width) << c.what;
    EXPECT_EQ(used_margin_left(*u), c.margin_left) << c.what;
    EXPECT_EQ(used_margin_right(*u), c.margin_right) << c.what;
  }
}

TEST(BoxRules, WidthLimitsRerunTheRule) {
  struct limit_case {
    std::optional<double> min, max;
    double expected;
  };
  // The maximum is applied before the minimum, so a minimum of 150 beats a maximum of 80. Limits
  // of 50 and 120 leave the 100 alone.
  const limit_case cases[] = {{150, std::nullopt, 150}, {std::nullopt, 80, 80}, {150, 80, 150}, {50, 120, 100}};
  for (const auto& c : cases) {
    const auto s = styled([&](style& s) {
      s.width = box::width_length{100};
      s.margin_left = s.margin_right = box::margin_auto{};
      change_uninh(s, [&](auto& u) {
        if (c.min) u.mu_min_width = box::min_width_length{*c.min};
        if (c.max) u.mu_max_width = box::max_width_length{*c.max};
      });
    });
    const auto base = base_used(s, 400);
    // The base is captured unchanged, so a rerun solves the equation afresh for the limited width
    // and does not build on margins from the first run. At 150 the margins become (400 - 150) / 2
    // = 125.
    auto rule = [&](double w) { return inflow_width_rule(*s, true, box::direction::ltr, w, base, 400, 400); };
    const auto u = apply_width_limits(rule(100), width_limits_of(*s, *base, 400, no_measure), rule);
    EXPECT_EQ(u->used_width, c.expected);
    // The rerun moves the auto margins with the new width.
    EXPECT_EQ(used_margin_left(*u), (400 - c.expected) / 2);
  }
}

TEST(BoxRules, ShrinkToFitAndFlexItems) {
  const auto s = styled([](style& s) {
    s.margin_left = box::margin_length{4};
    s.padding_left = box::padding_length{6};
  });
  // These widths include the box's own margin and padding, here 4 + 6 = 10, which the rule takes
  // off again. In a container of 200 there is room for 190, between the least 40 and the preferred
  // 290. In a container of 20 only 10 is left, so the least content width of 40 wins and the box
  // overflows.
  const outer_widths measure = [](double) { return std::pair{50.0, 300.0}; };
  EXPECT_EQ(shrink_to_fit_width_rule(*s, true, std::nullopt, std::nullopt, base_used(s, 200), 200, 200, measure)
                ->used_width,
            190);
  EXPECT_EQ(shrink_to_fit_width_rule(*s, true, std::nullopt, std::nullopt, base_used(s, 20), 20, 20, measure)
                ->used_width,
            40);
  // A continuation keeps the earlier fragment's width.
  EXPECT_EQ(shrink_to_fit_width_rule(*s, true, std::nullopt, 77, base_used(s, 200), 200, 200, measure)->used_width,
            77);
  // Without a width of its own the flex item gets 0, not a shrink-to-fit width.
  EXPECT_EQ(flex_item_width_rule(*s, true, std::nullopt, base_used(s, 200), 200)->used_width, 0);

  const auto autos = styled([](style& s) { s.margin_left = s.margin_right = box::margin_auto{}; });
  auto col = [&](double w, box::direction d) {
    return width_flex_col_item_rules(*autos, true, d, w, base_used(autos, 300), 300, no_measure);
  };
  // 300 - 100 leaves 200, so each auto margin is 100. A width of 400 leaves -100, which falls on
  // the end margin only, the left one in a right-to-left container.
  EXPECT_EQ(used_margin_left(*col(100, box::direction::ltr)), 100);
  EXPECT_EQ(used_margin_right(*col(100, box::direction::ltr)), 100);
  EXPECT_EQ(used_margin_left(*col(400, box::direction::ltr)), 0);
  EXPECT_EQ(used_margin_right(*col(400, box::direction::ltr)), -100);
  EXPECT_EQ(used_margin_left(*col(400, box::direction::rtl)), -100);
  // Without a width the item is measured: the preferred 500 does not fit, so it is held to the
  // container's 300, above the least 20.
  const auto measured = width_flex_col_item_rules(*autos, true, box::direction::ltr, std::nullopt,
                                                  base_used(autos, 300), 300, [] { return std::pair{20.0, 500.0}; });
  EXPECT_EQ(measured->used_width, 300);
}

TEST(BoxRules, PageSideMarginsAndOffsets) {
  const auto s = styled([](style& s) {
    s.margin_left = box::margin_length{5};
    change_uninh(s, [](auto& u) {
      u.mu_margin_inside = box::margin_length{30};
      u.mu_inset_outside = box::position_offset_length{7};
      u.mu_left = box::position_offset_length{1};
    });
  });
  // The flag is true for a right page, where the inside edge is the left one. There the inside
  // margin of 30 replaces the left margin of 5. On a left page the left edge is outside, no
  // outside margin is given, and the plain 5 counts again.
  EXPECT_EQ(left_margin_value(*s, true, 100), 30);
  EXPECT_EQ(left_margin_value(*s, false, 100), 5);
  EXPECT_EQ(right_margin_value(*s, false, 100), 30);
  EXPECT_EQ(right_margin_maybe(*s, true, 100), 0);
  // The outside inset replaces the left offset on a left page only, for the same reason.
  EXPECT_EQ(left_offset_spec(*s, false), box::position_offset{box::position_offset_length{7}});
  EXPECT_EQ(left_offset_spec(*s, true), box::position_offset{box::position_offset_length{1}});
  const auto no_inside = styled([](style& s) { s.margin_left = box::margin_length{5}; });
  EXPECT_EQ(left_margin_value(*no_inside, true, 100), 5);
  const auto m = resolve_used_margins(*s, true, 100, 100);
  EXPECT_EQ(std::get<used_style::four_used_margins>(m).used_margin_left0, 30);
  // Margins that all come to 0 are held as a separate alternative, so a reader has to handle both
  // forms.
  EXPECT_TRUE(std::holds_alternative<used_style::no_used_margins>(
      resolve_used_margins(*css::style::initial_style(), true, 100, 100)));
}

TEST(BoxRules, HeightRules) {
  struct height_case {
    const char* what;
    box::width height;
    box::min_width min;
    box::max_width max;
    std::optional<double> base;
    std::optional<double> used_height;
    double used_min;
    std::optional<double> used_max;
  };
  // Without a base, percentages fall back: height to undefined, minimum to 0, maximum to none. An
  // auto height cannot be limited yet, so both limits travel on in the record until the content's
  // height is known. A definite height is limited at once, 30 up to 100 and 50% of 300 down to 80,
  // and the record then carries no limits, or they would be applied a second time.
  const height_case cases[] = {
      {"percentages without a base", box::width_percent{50}, box::min_width_percent{50}, box::max_width_percent{50},
       std::nullopt, std::nullopt, 0, std::nullopt},
      {"limits carried for the content", box::width_auto{}, box::min_width_length{100}, box::max_width_length{50},
       300.0, std::nullopt, 100, 50},
      {"minimum wins over a height", box::width_length{30}, box::min_width_length{100}, box::max_width_length{50},
       300.0, 100, 0, std::nullopt},
      {"maximum caps a height", box::width_percent{50}, box::min_width_auto{}, box::max_width_length{80}, 300.0, 80,
       0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto s = styled([&](style& s) {
      s.height = c.height;
      change_uninh(s, [&](auto& u) {
        u.mu_min_height = c.min;
        u.mu_max_height = c.max;
      });
    });
    const auto u = height_rules(std::nullopt, c.base, *s, base_used(s, 300), 300, false);
    EXPECT_EQ(u->used_height, c.used_height) << c.what;
    EXPECT_EQ(u->used_min_height, c.used_min) << c.what;
    EXPECT_EQ(u->used_max_height, c.used_max) << c.what;
  }
  // Replaced content keeps its height whatever the limits say.
  const auto s = styled([](style& s) { change_uninh(s, [](auto& u) { u.mu_max_height = box::max_width_length{5}; }); });
  const auto sized = used_style::set_used_height(base_used(s, 300), 50);
  EXPECT_EQ(height_rules(std::nullopt, 300.0, *s, sized, 300, true)->used_height, 50);
}

TEST(BoxRules, UsedStyleWithWidthAndIndent) {
  const auto s = styled([](style& s) {
    s.width = box::width_length{300};
    s.padding_top = box::padding_percent{10};
    change_uninh(s, [](auto& u) {
      u.mu_max_width = box::max_width_length{200};
      u.mu_min_width = box::min_width_length{250};
    });
  });
  const auto u = used_style_with_width(*s, true, {}, 400, 100);
  // The maximum brings 300 down to 200, then the minimum lifts it to 250. The top padding takes
  // its 10% from the second base, 100, and not from the width base, which would give 40.
  EXPECT_EQ(u->used_width, 250);
  EXPECT_EQ(u->used_padding_top, 10);
  // An auto width becomes 0 here, since this function has no rule to solve for it.
  EXPECT_EQ(used_style_with_width(*css::style::initial_style(), true, {}, 400, 100)->used_width, 0);
  EXPECT_EQ(used_text_indent(*css::style::initial_style(), 100).indent_amount, 0);
}

}  // namespace
}  // namespace zelvar::pack::box_rules

namespace zelvar::pack::box_rules {
namespace {

TEST(KeptUsedStyles, AnswerAsMakingDoesForEveryInputTheyAreFoundBy) {
  // Starting from an empty store makes the first round a real first use, whatever ran before in
  // the same process.
  canon::reset();
  // The style is chosen so that the inputs show in the result: the inside margin depends on the
  // page side, and the percentages depend on the width bases.
  const style_ptr sided = styled([](style& s) {
    change_uninh(s, [](auto& u) { u.mu_margin_inside = box::margin_length{30}; });
    s.padding_left = box::padding_percent{10};
    s.padding_top = box::padding_percent{5};
    s.width = box::width_percent{40};
    // A background of its own, so that the layers reach the record.
    auto bg = std::make_shared<css::box::background>(*s.background);
    bg->background_color = css::color::color{css::color::computed::rgb{255, 0, 0}};
    s.background = std::shared_ptr<const css::box::background>(std::move(bg));
  });
  const style_ptr same_value = styled([](style&) {}, sided);
  const std::vector<prepack::bg> none, layered{prepack::bg_alt::no_bg_image{box::box_sizing::content_box}};
  // Each row differs from the first in an input that the memo must tell apart, or in a style
  // object that is merely equal. The zeros are there because -0.0 == 0.0 holds although the two
  // are different values, so a lookup by plain equality could hand back the record made for the
  // other.
  const struct {
    const char* what;
    const style_ptr* s;
    bool right;
    const std::vector<prepack::bg>* layers;
    double width, second;
  } cases[] = {
      {"the first", &sided, true, &none, 200, 100},
      {"the other page side", &sided, false, &none, 200, 100},
      {"another width base", &sided, true, &none, 300, 100},
      {"another second base", &sided, true, &none, 200, 400},
      {"negative zero beside zero", &sided, true, &none, -0.0, 0.0},
      {"zero beside negative zero", &sided, true, &none, 0.0, 0.0},
      {"layers", &sided, true, &layered, 200, 100},
      {"an equal style of its own", &same_value, true, &none, 200, 100},
  };
  // Twice round: the second finds what the first remembered.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const used_style_ptr kept = kept_used_style(*c.s, c.right, *c.layers, c.width, c.second);
      EXPECT_EQ(kept, make_used_style(**c.s, c.right, *c.layers, c.width, c.second));  // the canonical record
      const used_style_ptr widened = kept_used_style_with_width(*c.s, c.right, *c.layers, c.width, c.second);
      EXPECT_EQ(widened, used_style_with_width(**c.s, c.right, *c.layers, c.width, c.second));
    }
  // Past the bound the memo starts over and still answers rightly.
  for (int i = 0; i < 5000; ++i) {
    // Both bases grow with i, so no key comes twice and the memo has to take in 5000 entries. The
    // page side alternates as well.
    const double w = 100 + i;
    ASSERT_EQ(kept_used_style(sided, i % 2 == 0, none, w, w), make_used_style(*sided, i % 2 == 0, none, w, w)) << i;
  }
  canon::reset();
}

}  // namespace
}  // namespace zelvar::pack::box_rules
