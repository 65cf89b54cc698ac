#include <gtest/gtest.h>

#include "unicode/unicode_range.h"

namespace zelvar::unicode_range {
namespace {

TEST(InsertRange, KeepsOrderAndMergesOverlaps) {
  struct case_t {
    range r;
    unicode_range list;
    unicode_range want;
  };
  const case_t cases[] = {
      {{5, 9}, {}, {{5, 9}}},
      {{0, 2}, {{5, 9}}, {{0, 2}, {5, 9}}},
      {{20, 30}, {{5, 9}}, {{5, 9}, {20, 30}}},
      {{12, 14}, {{5, 9}, {20, 30}}, {{5, 9}, {12, 14}, {20, 30}}},
      // Touching ranges share no code point and stay apart.
      {{10, 19}, {{5, 9}, {20, 30}}, {{5, 9}, {10, 19}, {20, 30}}},
      {{9, 20}, {{5, 9}, {20, 30}}, {{5, 30}}},
      {{0, 100}, {{5, 9}, {20, 30}, {40, 50}}, {{0, 100}}},
      {{7, 7}, {{5, 9}}, {{5, 9}}},
      {{25, 45}, {{5, 9}, {20, 30}, {40, 50}, {60, 70}}, {{5, 9}, {20, 50}, {60, 70}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(insert_range(c.r, c.list), c.want) << static_cast<std::uint32_t>(c.r.first);
  }
}

}  // namespace
}  // namespace zelvar::unicode_range
