#include "base/flat_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

using namespace zelvar;

namespace {

// Keys that are pointers into one array, as a walk's nodes are: many share
// their low bits, which a table indexed by them would pile into few slots.
struct node {
  std::uint64_t pad[3];
};

}  // namespace

TEST(FlatTable, AgreesWithAMapThroughGrowth) {
  std::vector<node> nodes(5000);
  flat_table::flat_table<const node*, std::uint32_t> t;
  std::map<const node*, std::uint32_t> ref;
  EXPECT_EQ(t.find(&nodes[0]), nullptr);
  EXPECT_FALSE(t.contains(&nodes[0]));
  std::mt19937 rng(7);
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const node* k = &nodes[rng() % nodes.size()];
    const auto [at, fresh] = t.try_emplace(k, i);
    const auto [r, rfresh] = ref.try_emplace(k, i);
    ASSERT_EQ(fresh, rfresh);
    // The value already held stays, as in a map; the entry comes back
    // either way, and may be written through.
    ASSERT_EQ(*at, r->second);
    if (!fresh && i % 3 == 0) *at = r->second = i;
  }
  EXPECT_EQ(t.size(), ref.size());
  for (const node& n : nodes) {
    const auto r = ref.find(&n);
    const std::uint32_t* at = t.find(&n);
    ASSERT_EQ(at != nullptr, r != ref.end());
    if (at) EXPECT_EQ(*at, r->second);
  }
  // Null is a key as any other.
  EXPECT_TRUE(t.try_emplace(nullptr, 9).second);
  EXPECT_EQ(*t.find(nullptr), 9u);
  t.release();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.find(&nodes[1]), nullptr);
  EXPECT_TRUE(t.try_emplace(&nodes[1], 4).second);
}

TEST(FlatTable, PairKeysAndReservedRoom) {
  std::vector<node> a(300), b(3);
  using key = std::pair<const node*, const node*>;
  flat_table::flat_table<key, int> t;
  t.reserve(a.size() * b.size());
  int v = 0;
  for (const node& x : a)
    for (const node& y : b) ASSERT_TRUE(t.try_emplace({&x, &y}, v++).second);
  // The same first with another second is another key.
  EXPECT_EQ(*t.find({&a[5], &b[2]}), 5 * 3 + 2);
  EXPECT_EQ(t.find({&a[5], &a[5]}), nullptr);
  EXPECT_FALSE(t.try_emplace({&a[5], &b[2]}, -1).second);
  EXPECT_EQ(t.size(), a.size() * b.size());
}
