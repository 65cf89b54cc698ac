// Counts of a paragraph's items to their end, remembered along the cells:
// each count is the list's own length, however the lists share their
// tails, and a paragraph's rest counted again from later cells reads only
// a few dozen cells each time.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "base/canon.h"
#include "pack/knuth/tail_count.h"

namespace zelvar::pack::knuth {
namespace {

items cells(std::size_t n, items tail = {}) {
  for (std::size_t i = 0; i < n; ++i) tail = cons(knuth{knuth_alt::forced_break{}}, std::move(tail));
  return tail;
}

items drop(items l, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) l = l.tail();
  return l;
}

class TailCount : public ::testing::Test {
 protected:
  void SetUp() override { canon::init(); }
  void TearDown() override { canon::reset(); }
  // The count of `l`, checked against its length, and the cells it read.
  std::size_t read_counting(const items& l) {
    const std::size_t before = cells_to_end_read();
    EXPECT_EQ(cells_to_end(l), l.size());
    return cells_to_end_read() - before;
  }
};

// A rest counted from later and later cells, with a few new cells in front
// of some (a hyphenated word's pieces, a float held back): after the first
// count each reads no more than a few dozen cells.
TEST_F(TailCount, LaterRestsReadAFewCells) {
  const items para = cells(50000);
  EXPECT_EQ(read_counting(para), 50000u);
  for (std::size_t at = 700; at < 49000; at += 1337) {
    const items rest = drop(para, at);
    EXPECT_LE(read_counting(rest), 64u) << at;
    EXPECT_LE(read_counting(cells(at % 5, rest)), 70u) << at;
    EXPECT_LE(read_counting(cells(at % 700, rest)), at % 700 + 64) << at;
  }
  // The end of the paragraph, past the last mark: a plain count, short.
  EXPECT_EQ(read_counting(drop(para, 49990)), 10u);
}

// Lists the marks do not reach: one that goes back before the marks kept,
// another paragraph, one with more new cells in front than a count looks
// through for a mark, and short lists between, which leave the marks as
// they are. Each count is exact and reads each cell once.
TEST_F(TailCount, ListsThatMeetNoMarkAreCountedWhole) {
  const items para = cells(20000);
  read_counting(para);
  read_counting(drop(para, 10000));  // lets go of the marks before
  EXPECT_EQ(read_counting(drop(para, 5000)), 15000u);
  const items other = cells(8000);
  EXPECT_EQ(read_counting(other), 8000u);
  EXPECT_EQ(read_counting(cells(300)), 300u);
  EXPECT_EQ(read_counting(items{}), 0u);
  EXPECT_LE(read_counting(cells(1000, drop(other, 10))), 1070u);  // still marked
  EXPECT_EQ(read_counting(cells(5000, drop(other, 10))), 12990u);
  // Marked afresh by the count before.
  EXPECT_LE(read_counting(drop(other, 6000)), 64u);
}

// The marked cells outlive the lists that held them: freed and taken by
// new cells, their addresses would pass for the old ones' counts.
TEST_F(TailCount, MarkedCellsAreHeld) {
  std::vector<items> lists;
  {
    const items para = cells(10000);
    read_counting(para);
  }
  for (std::size_t n : {6000u, 9000u, 12000u}) {
    lists.push_back(cells(n));
    EXPECT_EQ(cells_to_end(drop(lists.back(), 17)), n - 17);
  }
}

}  // namespace
}  // namespace zelvar::pack::knuth
