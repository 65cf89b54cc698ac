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

// Adding a list gives what inserting its ranges one by one gives.
TEST(AddRanges, AgreesWithInsertingOneByOne) {
  const unicode_range into = {{5, 9}, {20, 30}, {40, 50}};
  const unicode_range adds[] = {{}, {{10, 19}}, {{45, 60}, {0, 6}}, {{31, 39}, {9, 20}}, {{100, 200}, {0, 300}},
                                {{7, 7}, {7, 7}}};
  for (const auto& add : adds) {
    unicode_range one_by_one = into;
    for (const range& r : add) one_by_one = insert_range(r, one_by_one);
    EXPECT_EQ(add_ranges(add, into), one_by_one) << add.size();
  }
  // Unsorted, overlapping input of its own is united too.
  EXPECT_EQ(add_ranges({{8, 12}, {0, 3}, {2, 9}}, {}), (unicode_range{{0, 12}}));
}

TEST(UnicodeRange, ContainsStopsAtTheFirstRangePastTheCodePoint) {
  const unicode_range list = {{0x30, 0x39}, {0x61, 0x7A}};
  const std::pair<char32_t, bool> cases[] = {{0x2F, false}, {0x30, true}, {0x39, true}, {0x3A, false},
                                             {0x61, true},  {0x7A, true}, {0x7B, false}};
  for (auto [c, want] : cases) EXPECT_EQ(contains(c, list), want) << static_cast<std::uint32_t>(c);
  EXPECT_FALSE(contains(0x41, {}));
  // The family map's example: adding A-Z to digits and small letters keeps three
  // ranges; a range over the gap joins all of them.
  EXPECT_EQ(insert_range({0x41, 0x5A}, list), (unicode_range{{0x30, 0x39}, {0x41, 0x5A}, {0x61, 0x7A}}));
  EXPECT_EQ(insert_range({0x35, 0x65}, list), (unicode_range{{0x30, 0x7A}}));
}

}  // namespace
}  // namespace zelvar::unicode_range
