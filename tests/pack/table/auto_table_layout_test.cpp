#include "pack/table/auto_table_layout.h"

#include <gtest/gtest.h>

namespace zelvar::pack::auto_table_layout {
namespace {

namespace box = css::box;

column col(box::width specw, double minw, double maxw) { return {specw, minw, maxw, 0, false}; }

std::vector<double> used(const columns& cols) {
  std::vector<double> out;
  for (const auto& c : cols) out.push_back(c.usedw);
  return out;
}

TEST(AutoTableLayout, SharesByKindInThreePhases) {
  struct share_case {
    const char* what;
    columns cols;
    double x;
    std::vector<double> widths;
  };
  const share_case cases[] = {
      // Percentages take their share of x first, lengths stop at their
      // length while an auto column remains, which takes the rest.
      {"percent, length, auto",
       {col(box::width_percent{20}, 50, 50), col(box::width_length{100}, 80, 80), col(box::width_auto{}, 30, 200)},
       500,
       {100, 100, 300}},
      {"auto columns grow beyond their maximums in proportion", {col({}, 0, 20), col({}, 0, 60)}, 400, {100, 300}},
      // By maximums (100 of 600) the first column's share is 50, below its
      // minimum of 90: it is fixed there and the second takes the rest.
      {"a share below the minimum is fixed at it", {col({}, 90, 100), col({}, 10, 500)}, 300, {90, 210}},
      {"minimums that fill x are the result", {col({}, 200, 300), col({}, 250, 400)}, 400, {200, 250}},
      {"auto columns without maximums share evenly", {col({}, 10, 0), col({}, 30, 0)}, 100, {40, 60}},
      {"lengths alone are scaled to fill x", {col(box::width_length{50}, 0, 0), col(box::width_length{150}, 0, 0)},
       400, {100, 300}},
      {"no columns", {}, 100, {}},
  };
  for (const auto& c : cases) {
    const auto got = used(set_used_based_on_spec(c.cols, c.x));
    ASSERT_EQ(got.size(), c.widths.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 1e-9) << c.what << " column " << i;
  }
}

}  // namespace
}  // namespace zelvar::pack::auto_table_layout
