/*
 * Pins the arithmetic that turns style limits and content measures into minimum, maximum and
 * overflow widths. Comparisons are exact, so changed inputs must still give results a double holds
 * exactly.
 */
#include "pack/block/minmax.h"

#include <gtest/gtest.h>

#include "style_fixture.h"

namespace zelvar::pack::minmax {
namespace {

namespace cbox = css::box;

TEST(MinMax, OwnLimitsCountOnlyLengths) {
  const auto s = test::styled([](css::style::style& s) {
    s.width = cbox::width_percent{50};
    s.padding_left = s.padding_right = cbox::padding_length{5};
    test::change_uninh(s, [](auto& u) {
      u.mu_min_width = cbox::min_width_percent{10};
      u.mu_max_width = cbox::max_width_length{150};
      u.mu_box_sizing = cbox::box_sizing::border_box;
    });
  });
  zelvar::used_style::used_style u;
  u.used_padding_left = u.used_padding_right = 5;
  const own_limits l = own_width_limits(*s, u, false);
  // Percentages set no limit here: the width comes back empty and the minimum as 0.
  EXPECT_EQ(l.width, std::nullopt);
  EXPECT_EQ(l.min_width, 0);
  // Under border-box the maximum loses both paddings: 150 - 5 - 5 = 140.
  EXPECT_EQ(l.max_width, 140);
  const auto fixed = test::styled([](css::style::style& s) { s.width = cbox::width_length{80}; });
  EXPECT_EQ(own_width_limits(*fixed, u, false).width, 80);
  EXPECT_EQ(own_width_limits(*fixed, u, true).width, std::nullopt);
}

TEST(MinMax, FinishingAContentMeasure) {
  struct finish_case {
    const char* what;
    own_limits l;
    double mn, mx, ov;
    min_max expected;
  };
  // Added after the limits apply, so a maximum of 150 gives 170. A minimum beats a smaller maximum
  // and lifts the overflow too: 200 + 20 = 220.
  const double z = 20;
  const finish_case cases[] = {
      {"fixed width lets content overflow", {100.0, 0, {}}, 200, 400, 200, {120, 120, 220}},
      {"max-width", {{}, 0, 150.0}, 50, 400, 50, {70, 170, 70}},
      {"min-width above max-width", {{}, 200, 150.0}, 50, 400, 50, {220, 220, 220}},
      {"no limits", {}, 50, 400, 60, {70, 420, 80}},
  };
  for (const auto& c : cases) EXPECT_EQ(standard_finish(c.mn, c.mx, c.ov, c.l, z), c.expected) << c.what;
}

TEST(MinMax, ColumnsTablesAndCells) {
  EXPECT_EQ(multicol_fixed(20, 2, 12, 100), (min_max{232, 232, 232}));
  // The 20 is removed before repeating and added back once: 3 * (70 - 20) + 2 * 12 + 20 = 194.
  EXPECT_EQ(multicol_repeat(min_max{70, 220, 70}, 20, 3, 12), (min_max{194, 644, 194}));
  const auto [gmin, gmax] = grid_min_max({40, 50, 60}, {100, 100, 100}, 2);
  // Three columns take four spacings, outer sides included: 150 + 4 * 2.
  EXPECT_EQ(gmin, 158);
  EXPECT_EQ(gmax, 308);
  EXPECT_EQ(table_min_max(158, 308, own_limits{}), (std::pair{158.0, 308.0}));
  // A width of 100 cannot squeeze the table below its minimum of 158.
  EXPECT_EQ(table_min_max(158, 308, own_limits{100.0, 0, {}}), (std::pair{158.0, 158.0}));
  EXPECT_EQ(table_min_max(158, 308, own_limits{{}, 0, 200.0}), (std::pair{158.0, 200.0}));
  EXPECT_EQ(table_min_max(158, 308, own_limits{{}, 400, 200.0}), (std::pair{400.0, 400.0}));
  // With the flag set the first number of each pair is halved: 4 / 2 + 3 = 5.
  EXPECT_EQ(cell_edges(true, 4, 3, 4, 3), (std::pair{5.0, 5.0}));
  EXPECT_EQ(cell_edges(false, 4, 3, 2, 1), (std::pair{7.0, 3.0}));
  EXPECT_EQ(cell_limits(10, 300, 50.0, 40.0), (std::pair{50.0, 50.0}));
  // Without a width, the cap of 40 lowers the maximum even below the minimum.
  EXPECT_EQ(cell_limits(100, 300, {}, 40.0), (std::pair{100.0, 40.0}));
}

}  // namespace
}  // namespace zelvar::pack::minmax
