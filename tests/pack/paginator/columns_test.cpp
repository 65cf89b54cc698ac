#include "pack/paginator/columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// Columns cut at edges that lie where doubles are spaced differently: each
// column's width, taken as right edge less left, must still be the same to
// the bit in every column, in both directions, and so must the width of
// content inset from its column by whole points. The edges stay where the
// columns' width and gap put them.
TEST(Columns, EveryColumnIsOneWidthToTheBit) {
  struct geometry {
    double left, right, gap;
    std::int64_t count;
  };
  const geometry cases[] = {
      {11, 289, 3, 5},            // 53.2 wide: on edges this far right the widths came out 3 ways
      {5, 295, 3, 5},             // 55.6
      {56.69, 538.58, 12, 3},     // a page's margins in points
      {-300.5, -10.25, 7.3, 7},   // left of the origin
      {0, 1e6, 0.1, 9},           // far out
      {1e-7, 3e-7, 1e-8, 3},      // tiny
  };
  for (const auto& c : cases) {
    const area a{500, 100, c.left, c.right};
    const columns_info info = make_columns_info(c.right - c.left, c.count, c.gap);
    for (const auto dir : {css::box::direction::ltr, css::box::direction::rtl}) {
      SCOPED_TRACE(::testing::Message() << c.left << " to " << c.right
                                        << (dir == css::box::direction::rtl ? " rtl" : " ltr"));
      const std::vector<area> cols = column_areas(dir, info, a);
      ASSERT_EQ(cols.size(), static_cast<std::size_t>(c.count));
      const double w = areas::area_width(cols.front());
      const double inset = areas::area_width({0, 0, cols.front().left + 2, cols.front().right - 1});
      const double near = 1e-12 * std::max(std::abs(c.left), std::abs(c.right));
      EXPECT_NEAR(w, info.column_width, near);
      for (std::size_t i = 0; i < cols.size(); ++i) {
        const area& k = cols[i];
        EXPECT_EQ(areas::area_width(k), w) << "column " << i;
        EXPECT_EQ(areas::area_width({0, 0, k.left + 2, k.right - 1}), inset) << "column " << i;
        const double offset = static_cast<double>(i) * (info.column_width + info.gap_width);
        EXPECT_NEAR(dir == css::box::direction::rtl ? c.right - k.right : k.left - c.left, offset, near);
        EXPECT_EQ(k.top, a.top);
        EXPECT_EQ(k.bottom, a.bottom);
      }
    }
  }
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
