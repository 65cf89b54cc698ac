#include "pack/block/keyed_memo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/canon.h"

namespace zelvar::pack::keyed_memo {
namespace {

using small = keyed_memo<int, std::string, std::hash<int>, 3>;
using other = keyed_memo<int, std::string, std::hash<int>, 4>;

TEST(KeyedMemo, KeepsExactKeysUntilFullThenStartsOver) {
  canon::reset();
  small& m = small::mine();
  EXPECT_EQ(m.find(1), nullptr);
  m.slot(1) = "one";
  m.slot(2) = "two";
  // Storing again under a key counts as storing: the memo holds values
  // made from their keys, so only the bound of its size matters.
  m.slot(2) = "two again";
  ASSERT_NE(m.find(1), nullptr);
  EXPECT_EQ(*m.find(1), "one");
  EXPECT_EQ(*m.find(2), "two again");
  EXPECT_EQ(m.find(3), nullptr);
  // The fourth value finds the memo full: it starts over and keeps only it.
  m.slot(3) = "three";
  EXPECT_EQ(m.find(1), nullptr);
  EXPECT_EQ(m.find(2), nullptr);
  ASSERT_NE(m.find(3), nullptr);
  EXPECT_EQ(*m.find(3), "three");
  canon::reset();
}

TEST(KeyedMemo, EmptiesWithTheCanonicalTablesAndKeepsKindsApart) {
  canon::reset();
  small::mine().slot(7) = "small";
  EXPECT_EQ(other::mine().find(7), nullptr);  // another kind's memo
  other::mine().slot(7) = "other";
  EXPECT_EQ(*small::mine().find(7), "small");
  canon::reset();
  EXPECT_EQ(small::mine().find(7), nullptr);
  EXPECT_EQ(other::mine().find(7), nullptr);
}

}  // namespace
}  // namespace zelvar::pack::keyed_memo
