/*
 * Checks the order float_util::compare puts on doubles, with NaN, the infinities and both zeros
 * among them. One list of values feeds both tests: the first tries the laws of the order through
 * less and equiv, the second stores the values in a std::set of boxed_float and looks each one up
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <limits>
#include <set>
#include <vector>

#include "base/float_util.h"

using namespace zelvar;

namespace {

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

std::vector<double> awkward_values() {
  return {nan_, -nan_, inf, -inf, 0.0, -0.0, 1.0, -1.0, std::numeric_limits<double>::denorm_min(), 1e308, nan_};
}

bool less(double a, double b) { return float_util::compare(a, b) < 0; }
bool equiv(double a, double b) { return float_util::compare(a, b) == 0; }

}  // namespace

// The laws std::map and std::set rely on, over every triple of values.
TEST(FloatOrder, IsAStrictWeakOrderWithNaNAndSignedZero) {
  const auto v = awkward_values();
  for (double a : v) {
    EXPECT_FALSE(less(a, a));
    for (double b : v) {
      EXPECT_FALSE(less(a, b) && less(b, a));
      // Swapping the arguments must flip the sign: 0 <=> x turns less into greater and leaves
      // equivalent as it is.
      EXPECT_EQ(float_util::compare(a, b), 0 <=> (float_util::compare(b, a) <=> 0));
      // Equality agrees with the order.
      EXPECT_EQ(float_util::equal(a, b), equiv(a, b));
      for (double c : v) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c));
        }
        if (equiv(a, b) && equiv(b, c)) {
          EXPECT_TRUE(equiv(a, c));
        }
      }
    }
  }
  EXPECT_TRUE(equiv(0.0, -0.0));
  EXPECT_TRUE(equiv(nan_, -nan_));
  EXPECT_TRUE(less(inf, nan_));
  EXPECT_TRUE(less(-inf, -1));
}

TEST(FloatOrder, SetFindsEveryMember) {
  std::set<float_util::boxed_float> set;
  // Eleven values go in; two of the three NaNs and one of the two zeros find an equivalent already
  // there, which leaves 8.
  for (double x : awkward_values()) set.insert({x});
  // NaN twice, -NaN and 0 / -0 each collapse to one entry.
  EXPECT_EQ(set.size(), 8u);
  for (double x : awkward_values()) EXPECT_EQ(set.count({x}), 1u) << x;
  EXPECT_TRUE(std::isnan(std::prev(set.end())->value));
  EXPECT_EQ(set.begin()->value, -inf);
}
