/*
 * Checks interval arithmetic on min/max pairs of doubles, with tables and single cases placed on
 * the boundaries, and then the ordering that lets ranges serve as keys.
 */
#include "pack/common/range_arith.h"

#include <gtest/gtest.h>

namespace zelvar::range_arith {
namespace {

struct unary_case {
  const char* what;
  range (*op)(const range&);
  range in, out;
};

// When the input spans zero, the smallest absolute value is 0 and the largest comes from the
// farther end: {-3, 2} gives {0, 3}.
TEST(RangeArith, UnaryOperations) {
  const unary_case cases[] = {
      {"abs straddling, negative side larger", abs_range, {-3, 2}, {0, 3}},
      {"abs straddling, positive side larger", abs_range, {-2, 3}, {0, 3}},
      {"abs all negative", abs_range, {-5, -1}, {1, 5}},
      {"abs all positive", abs_range, {1, 4}, {1, 4}},
      {"clip all negative", clip_non_negative, {-2, -1}, {0, 0}},
      {"clip straddling", clip_non_negative, {-2, 5}, {0, 5}},
      {"clip non-negative", clip_non_negative, {0, 5}, {0, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.op(c.in), c.out) << c.what;
}

TEST(RangeArith, BuildingAndComparing) {
  EXPECT_EQ(from_value_and_delta(10, 4), (range{6, 10}));
  // The other end is value minus delta, so a negative delta reaches upwards: 10 + 4 = 14, with the
  // ends still in order.
  EXPECT_EQ(from_value_and_delta(10, -4), (range{10, 14}));
  // Widest spread of the subtraction: 10 - 4 = 6 up to 12 - 3 = 9.
  EXPECT_EQ(difference({10, 12}, {3, 4}), (range{6, 9}));
  // The gap is 8 - 5 = 3, and the comparison is strict.
  EXPECT_FALSE(above_by_more_than({0, 5}, {8, 9}, 3));
  EXPECT_TRUE(above_by_more_than({0, 5}, {8, 9}, 2.5));
  EXPECT_TRUE(min_at_least({2, 3}, 2));
  EXPECT_FALSE(min_at_least({1.9, 3}, 2));
  EXPECT_TRUE(max_at_most({2, 3}, 3));
  EXPECT_FALSE(max_at_most({2, 3.1}, 3));
}

TEST(RangeArith, OrderIsMinThenMaxAndTotal) {
  EXPECT_LT((range{1, 9}), (range{2, 3}));
  EXPECT_LT((range{1, 2}), (range{1, 3}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN sorts after every number and equals another NaN, so ranges stay
  // usable as keys of ordered sets.
  EXPECT_LT((range{1, 1e300}), (range{1, nan}));
  EXPECT_EQ((range{nan, 0}), (range{nan, 0}));
}

}  // namespace
}  // namespace zelvar::range_arith
