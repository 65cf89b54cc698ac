/*
 * Checks two write-once caches, one keyed by glyph index and one by code point. Both answer a miss
 * with null and refuse a second insert for a key by throwing duplicate_entry, which carries the
 * new and the old value. They differ on keys out of range: the glyph cache raises on lookup and
 * insert, while the code point cache drops the insert and reports a miss.
 */
#include "fonts/glyph_cache.h"

#include <gtest/gtest.h>

#include "support/raised.h"

namespace zelvar {
namespace {

fonts::grapheme grapheme_of(std::uint32_t index) {
  auto g = std::make_shared<fonts::shaped_glyph>();
  g->glyph.index = index;
  return fonts::grapheme{g, fonts::adjust_none{}, 0, {}};
}

TEST(GlyphCache, KeysAtTheEdgesAndOrder) {
  glyph_cache::glyph_cache c;
  EXPECT_EQ(c.lookup(0), nullptr);
  // Inserted out of order, so the ascending list below must come from the keys and not from the
  // order of insertion.
  for (std::uint32_t i : {300u, 5u, 256u, 65535u}) c.insert(i, grapheme_of(i));
  ASSERT_NE(c.lookup(65535), nullptr);
  EXPECT_EQ(c.lookup(65535)->base_glyph->glyph.index, 65535u);
  EXPECT_EQ(c.lookup(6), nullptr);
  std::vector<std::uint32_t> order;
  for (const auto& g : c.to_list()) order.push_back(g.base_glyph->glyph.index);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 256, 300, 65535}));
  EXPECT_EQ(test_support::raised_by([&] { (void)c.lookup(65536); }), "glyph index out of range: 65536");
  EXPECT_EQ(test_support::raised_by([&] { c.insert(70000, grapheme_of(1)); }), "glyph index out of range: 70000");
}

TEST(GlyphCache, ASecondInsertCarriesBothValues) {
  glyph_cache::glyph_cache c;
  c.insert(7, grapheme_of(7));
  try {
    c.insert(7, grapheme_of(8));
    FAIL() << "no exception";
  } catch (const duplicate_entry<fonts::grapheme>& e) {
    EXPECT_EQ(e.new_value.base_glyph->glyph.index, 8u);
    EXPECT_EQ(e.old_value.base_glyph->glyph.index, 7u);
  }
}

TEST(Unicache, KeepsPlanesZeroToTwoAndAllocatesOnFirstWrite) {
  unicache::unicache<int> c;
  const std::size_t empty = c.bytes();
  // An unused cache holds no table at all: many requests cost little.
  EXPECT_LE(empty, sizeof(void*));
  c.insert(0x2FFFF, 1);
  c.insert(0x30000, 2);
  c.insert(0x41 | 0x2000000, 3);  // a variation flag puts the key out of range
  ASSERT_NE(c.lookup(0x2FFFF), nullptr);
  EXPECT_EQ(*c.lookup(0x2FFFF), 1);
  EXPECT_EQ(c.lookup(0x30000), nullptr);
  EXPECT_EQ(c.lookup(0x41 | 0x2000000), nullptr);
  // The flagged key must not be cut down to 0x41. If it were, this lookup would find 3 and the
  // next insert would throw as a duplicate.
  EXPECT_EQ(c.lookup(0x41), nullptr);
  c.insert(0x41, 4);
  EXPECT_EQ(*c.lookup(0x41), 4);
  try {
    c.insert(0x41, 5);
    FAIL() << "no exception";
  } catch (const duplicate_entry<int>& e) {
    EXPECT_EQ(e.new_value, 5);
    EXPECT_EQ(e.old_value, 4);
  }
}

}  // namespace
}  // namespace zelvar
