#include <gtest/gtest.h>

#include "css/syntax/units.h"

namespace zelvar::css::units {
namespace {

TEST(LengthOrder, AlternativeThenRelativeUnitThenNumber) {
  EXPECT_TRUE(compare_length(points{5}, root_em{1}) < 0);
  EXPECT_TRUE(compare_length(page{viewport_rel_unit::vw, 9}, page{viewport_rel_unit::vh, 1}) < 0);
  EXPECT_TRUE(unify_length(viewport{viewport_rel_unit::vmin, 2}, viewport{viewport_rel_unit::vmin, 2}));
  EXPECT_FALSE(unify_length(pixels{2}, points{2}));
}

}  // namespace
}  // namespace zelvar::css::units
