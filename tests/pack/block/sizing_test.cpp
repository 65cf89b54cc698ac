/*
 * Checks the sizes that can be found before or without laying out content. The measuring function
 * is handed in as a callback, so the tests can see whether a size came from the style and the
 * space or had to be measured. Further tests cover column sums, sizes that are definite without
 * measuring, and replaced content sized along one axis from the other.
 */
#include "pack/block/sizing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "style_fixture.h"

namespace zelvar::pack::sizing {
namespace {

namespace cbox = css::box;
using resolve::physical_axis;
using test::change_uninh;
using test::styled;

// Passed where the answer must not depend on the content: being called at all fails the test. The
// return type is spelled out and a pair is returned so that it fits where a measuring callback is
// expected.
const auto never = []() -> std::pair<double, double> {
  ADD_FAILURE() << "content measured";
  return {0, 0};
};

TEST(Sizing, InlineSizeForABlockAxisMeasure) {
  const auto plain = css::style::initial_style();
  const resolve::edges e{10, 20, 20};
  EXPECT_EQ(measure_inline_size(physical_axis::ax_horizontal, *plain, e, sizing_method::stretch_fit, 400.0, {}, 600,
                                never),
            380);
  // The edges leave 400 - 20 = 380. A max-content width of 250 fits and is used; one of 500 is cut
  // to 380.
  auto fit = [&](double mx) {
    return measure_inline_size(physical_axis::ax_horizontal, *plain, e, sizing_method::fit_content, 400.0, {}, 600,
                               [=] { return std::pair{100.0, mx}; });
  };
  EXPECT_EQ(fit(250), 250);
  EXPECT_EQ(fit(500), 380);
  // No cross base: the max-content size.
  EXPECT_EQ(measure_inline_size(physical_axis::ax_horizontal, *plain, e, sizing_method::stretch_fit, {}, {}, 600,
                                [] { return std::pair{10.0, 70.0}; }),
            70);
  // A percentage without a cross base takes the page body, within the cross maximum.
  const auto half = styled([](css::style::style& s) { s.width = cbox::width_percent{50}; });
  // The base is the smaller of the page body, 600, and the cross maximum, 500, so half of it is
  // 250 and not 300.
  EXPECT_EQ(measure_inline_size(physical_axis::ax_horizontal, *half, resolve::edges{}, sizing_method::fit_content, {},
                                500.0, 600, never),
            250);
  const auto capped = styled([](css::style::style& s) {
    s.width = cbox::width_length{300};
    change_uninh(s, [](auto& u) { u.mu_max_width = cbox::max_width_length{200}; });
  });
  EXPECT_EQ(measure_inline_size(physical_axis::ax_horizontal, *capped, resolve::edges{}, sizing_method::fit_content,
                                400.0, {}, 600, never),
            200);
}

TEST(Sizing, MultiColumnSums) {
  // Three columns have two gaps: 3 * 50 + 2 * 12 = 174 and 3 * 200 + 24 = 624. A given column
  // width of 100 replaces both content sizes, so minimum and maximum agree at 324.
  EXPECT_EQ(multicol_content_size(3, 12, {}, 50, 200), (std::pair{174.0, 624.0}));
  EXPECT_EQ(multicol_content_size(3, 12, 100.0, 50, 200), (std::pair{324.0, 324.0}));
}

TEST(Sizing, DefiniteSizes) {
  auto sized = [](cbox::width w, cbox::min_width mn, cbox::max_width mx = cbox::max_width_none{}) {
    return styled([&](css::style::style& s) {
      s.width = w;
      change_uninh(s, [&](auto& u) {
        u.mu_min_width = mn;
        u.mu_max_width = mx;
      });
    });
  };
  const resolve::edges e{};
  const auto h = physical_axis::ax_horizontal;
  EXPECT_EQ(definite_size(h, *sized(cbox::width_length{120}, cbox::min_width_length{150}), e, {}), 150);
  EXPECT_EQ(definite_size(h, *sized(cbox::width_percent{30}, cbox::min_width_auto{}), e, {}), std::nullopt);
  EXPECT_EQ(definite_size(h, *sized(cbox::width_percent{30}, cbox::min_width_auto{}), e, 200.0), 60);
  // A keyword in either limit makes even a fixed width of 120 indefinite, because the limit could
  // change it and is not known without measuring.
  EXPECT_EQ(definite_size(h, *sized(cbox::width_length{120}, cbox::width_min_content{}), e, {}), std::nullopt);
  EXPECT_EQ(definite_size(h, *sized(cbox::width_length{120}, cbox::min_width_auto{}, cbox::width_max_content{}), e, {}),
            std::nullopt);
  // A minimum above the maximum wins even without a width.
  EXPECT_EQ(definite_size(h,
                          *sized(cbox::width_auto{}, cbox::min_width_length{80}, cbox::max_width_length{50}), e, {}),
            80);
  EXPECT_EQ(definite_size(h, *sized(cbox::width_length{120}, cbox::min_width_auto{}, cbox::max_width_length{100}), e,
                          {}),
            100);
}

TEST(Sizing, ReplacedAlongAnAxis) {
  using physical_axis::ax_horizontal, physical_axis::ax_vertical;
  // 300 x 150 px at 96 px per inch is 225 x 112.5 pt.
  EXPECT_EQ(replaced_size_on_axis(ax_horizontal, 75.0, {}, 225, 112.5, 2, 0), 150);
  EXPECT_EQ(replaced_size_on_axis(ax_vertical, 100.0, {}, 225, 112.5, 2, 0), 50);
  EXPECT_EQ(replaced_size_on_axis(ax_horizontal, {}, {}, 225, 112.5, 2, 0), 225);
  // The other side's maximum or minimum scales the answer.
  EXPECT_EQ(replaced_size_on_axis(ax_horizontal, {}, 50.0, 225, 112.5, 2, 0), 100);
  EXPECT_EQ(replaced_size_on_axis(ax_horizontal, {}, {}, 225, 112.5, 2, 225), 450);
  // Nothing known: the default object size.
  EXPECT_EQ(replaced_size_on_axis(ax_vertical, {}, {}, {}, {}, {}, 0), 112.5);
  // A ratio of 0 is no proportion: finite answers.
  EXPECT_TRUE(std::isfinite(replaced_size_on_axis(ax_vertical, 100.0, {}, {}, {}, 0.0, 0)));
  EXPECT_TRUE(std::isfinite(replaced_size_on_axis(ax_horizontal, {}, {}, 100, {}, 0.0, 50)));
}

}  // namespace
}  // namespace zelvar::pack::sizing
