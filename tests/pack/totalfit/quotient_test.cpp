#include "pack/totalfit/quotient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zelvar::test::totalfit {
namespace {

using pack::total_fit::quotient_above;

// The answer the product stands in for.
bool divided(double num, double den, double limit) { return num / den > limit; }

constexpr double k_limits[] = {10 + 1e-9, 3 + 1e-9, 1.0, 15.999};

// Where the product is nearest to deciding wrongly: nums that make the
// quotient round to the limit itself or to the double on either side, and
// the nums a few steps either way of each.
void sweep_the_limit(double den, double limit) {
  for (const double q : {std::nextafter(limit, 0.0), limit, std::nextafter(limit, 100.0)}) {
    double num = q * den;
    for (int k = 0; k < 4; ++k) num = std::nextafter(num, -1e300);
    for (int k = 0; k < 9; ++k, num = std::nextafter(num, 1e300))
      ASSERT_EQ(quotient_above(num, den, limit), divided(num, den, limit))
          << num << " / " << den << " against " << limit;
  }
}

TEST(QuotientAbove, AnswersAsTheDivisionAtTheLimit) {
  std::mt19937_64 rng(88);
  std::uniform_real_distribution<double> exponent(-30, 30);
  // Products below the normal range round coarsely, and huge ones overflow.
  const double far_dens[] = {0x1p-1074, 0x1p-1072, 0x1.8p-1068, 0x1p-1060, 0x1.3p-1040, 0x1p-1026, 0x1p-1022,
                             0x1p-1004, 0x1p-1000, 0x1p-990, 0x1p1000, 0x1p1019, 0x1.fp1023};
  for (const double limit : k_limits) {
    for (int i = 0; i < 20000; ++i) sweep_the_limit(std::exp2(exponent(rng)), limit);
    for (const double den : far_dens) sweep_the_limit(den, limit);
  }
}

// Away from the limit the product answers alone; the odd operands go to the
// division and answer as it does.
TEST(QuotientAbove, AnswersAsTheDivisionForOddOperands) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double huge = std::numeric_limits<double>::max();
  const double dens[] = {1e-9, 0.5, 1, 3, 9999.9, 0, -0.0, -2, tiny, 1e-300, 1e300, huge, inf, -inf, nan};
  const double nums[] = {0, -0.0, 1, -1, 10, 10.0000001, 29.99, 30.01, 1e-12, -1e-12, 1e300, -1e300, huge, -huge,
                         tiny, inf, -inf, nan};
  for (const double limit : k_limits)
    for (const double den : dens)
      for (const double num : nums)
        EXPECT_EQ(quotient_above(num, den, limit), divided(num, den, limit))
            << num << " / " << den << " against " << limit;
}

}  // namespace
}  // namespace zelvar::test::totalfit
