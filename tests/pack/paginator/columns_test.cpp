#include "pack/paginator/columns.h"

#include <gtest/gtest.h>

namespace zelvar::pack::columns {
namespace {

using areas::area;

TEST(Columns, EqualColumnsBothDirections) {
  const area a{500, 100, 40, 340};  // 300 wide
  const columns_info two = make_columns_info(300, 2, 12);
  EXPECT_EQ(two, (columns_info{144, 12, 2}));
  EXPECT_EQ(column_areas(css::box::direction::ltr, two, a),
            (std::vector<area>{{500, 100, 40, 184}, {500, 100, 196, 340}}));
  EXPECT_EQ(column_areas(css::box::direction::rtl, two, a),
            (std::vector<area>{{500, 100, 196, 340}, {500, 100, 40, 184}}));
  EXPECT_EQ(rule_x(two, 40, 1), 190);

  // No columns count as one across the whole width.
  const columns_info none = make_columns_info(300, 0, 12);
  EXPECT_EQ(none, (columns_info{300, 12, 1}));
  EXPECT_EQ(column_areas(css::box::direction::ltr, none, a), std::vector<area>{a});
}

TEST(Columns, BalanceRetryLimits) {
  EXPECT_EQ(retry_unit(14), 14);
  EXPECT_EQ(retry_unit(0), 0.5);
  EXPECT_EQ(retry_unit(0.001), 0.5);

  struct limit_case {
    double top, unit, y, b2;
    std::optional<double> next;
  };
  const limit_case cases[] = {
      {500, 14, 100, 120, 120},          // the columns ended above the limit: try from their bottom
      {500, 14, 120, 110, 134},          // they reached the limit: one line higher
      {500, 14, 480, 470, std::nullopt},  // another line would not fit under the top
      {500, 14, 100, 490, std::nullopt},  // the columns are at most a line high
  };
  for (const auto& c : cases) EXPECT_EQ(next_retry_limit(c.top, c.unit, c.y, c.b2), c.next) << c.y << " " << c.b2;
}

}  // namespace
}  // namespace zelvar::pack::columns
