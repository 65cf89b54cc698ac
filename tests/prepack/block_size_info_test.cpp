/*
 * Checks a memo with two independent parts, a block size and a pair of inline sizes, each found
 * again by a footnote count and a cross size; the block part's key also has an optional cross
 * maximum. The setters take a memo and return a new one with one part replaced, and the finders
 * return an empty optional when the stored key does not match.
 */
#include "prepack/block_size_info.h"

#include <gtest/gtest.h>

namespace zelvar {
namespace {

namespace bsi = block_size_info;
used_size::used_size sized(double points) { return {used_size::definite{points}}; }
used_size::used_size unsized() { return {used_size::indefinite{}}; }

TEST(BlockSizeInfo, FreshMemoMissesAndKeepsTheOtherPart) {
  const bsi::block_size_info fresh = bsi::no_info{};
  EXPECT_FALSE(bsi::find_block_size(fresh, 0, unsized(), std::nullopt));
  EXPECT_FALSE(bsi::find_inline_sizes(fresh, 0, unsized()));

  auto with_inline = bsi::set_inline_sizes(0, sized(100), fresh, 10, 50);
  EXPECT_TRUE(std::holds_alternative<bsi::no_block_info>(std::get<bsi::sizes>(with_inline).bsi_block));
  auto with_block = bsi::set_block_size(0, sized(100), std::nullopt, fresh, 30);
  EXPECT_TRUE(std::holds_alternative<bsi::no_inline_info>(std::get<bsi::sizes>(with_block).bsi_inline));

  // Storing one part leaves the other as it was.
  auto both = bsi::set_block_size(0, sized(100), std::nullopt, with_inline, 30);
  EXPECT_EQ(bsi::find_inline_sizes(both, 0, sized(100)), (std::pair<double, double>{10, 50}));
  auto both_again = bsi::set_inline_sizes(0, sized(100), both, 11, 51);
  EXPECT_EQ(bsi::find_block_size(both_again, 0, sized(100), std::nullopt), 30.0);
}

TEST(BlockSizeInfo, LookupMatchesOnlyItsKey) {
  auto memo = bsi::set_block_size(2, sized(100), 50.0, bsi::no_info{}, 30);
  memo = bsi::set_inline_sizes(2, sized(100), memo, 10, 50);
  struct row {
    std::int64_t footnotes;
    used_size::used_size cross;
    std::optional<double> cross_max;
    bool hit;
  };
  // Lengths match within a small tolerance: 100.00005 still finds the entry stored for 100, while
  // 100.0002 misses. The footnote count has to be equal, and a missing maximum differs from any
  // stored one.
  const row rows[] = {
      {2, sized(100), 50.0, true},
      {2, sized(100.00005), 50.00005, true},
      {2, sized(100.0002), 50.0, false},
      {2, sized(100), 50.0002, false},
      {2, sized(100), std::nullopt, false},  // stored with a maximum
      {3, sized(100), 50.0, false},
      {2, unsized(), 50.0, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(bsi::find_block_size(memo, r.footnotes, r.cross, r.cross_max).has_value(), r.hit);
    // The inline part has no maximum in its key.
    if (r.cross_max == 50.0) {
      EXPECT_EQ(bsi::find_inline_sizes(memo, r.footnotes, r.cross).has_value(), r.hit);
    }
  }
  // An indefinite cross size is a key of its own: it finds itself, but a definite size of 0 does
  // not find it.
  auto open = bsi::set_block_size(0, unsized(), std::nullopt, bsi::no_info{}, 7);
  EXPECT_EQ(bsi::find_block_size(open, 0, unsized(), std::nullopt), 7.0);
  EXPECT_FALSE(bsi::find_block_size(open, 0, sized(0), std::nullopt));
}

}  // namespace
}  // namespace zelvar
