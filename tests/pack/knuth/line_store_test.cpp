// A store of lines that reads the lines after its own in older stores:
// every line at its index, in order, as one flat array of them would hold
// it, however the stores are chained.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack/knuth/line_store.h"
#include "pack/para/line_run.h"

namespace zelvar::pack::knuth {
namespace {

// Lines told apart by their start index, each ending where the next
// starts.
std::vector<knuth_line> numbered(std::int64_t from, std::int64_t count) {
  std::vector<knuth_line> out(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i)].start_index = from + i;
    out[static_cast<std::size_t>(i)].end_index = from + i + 1;
  }
  return out;
}

std::vector<std::int64_t> starts(const line_store& s) {
  std::vector<std::int64_t> out;
  for (const knuth_line& l : s) {
    EXPECT_EQ(l.end_index, l.start_index + 1);
    out.push_back(l.start_index);
  }
  return out;
}

std::vector<std::int64_t> starts_by_index(const line_store& s) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s.end_index(i), s.start_index(i) + 1);
    out.push_back(s.start_index(i));
  }
  return out;
}

// Each store takes a few lines of its own, then the store before's from
// some line on: inside its own lines, inside a run it reads elsewhere, at
// a run's boundary, past its end. A store whose walk numbered its items
// from a later first reads the lines it goes on in with their indices
// taken down by that much, added up down the chain.
TEST(LineStore, ChainedStoresReadAsOneArray) {
  struct step {
    std::int64_t own;   // lines of its own, numbered on from 1000 * step
    std::size_t from;   // where in the store before it goes on
    std::int64_t shift;  // taken off the indices of the lines it goes on in
  };
  const std::vector<step> steps = {{3, 1, 0}, {2, 4, 7},  {4, 2, 0}, {1, 0, 5},
                                   {5, 7, 3}, {2, 3, -2}, {0, 1, 4}, {3, 100, 1}};
  auto first = std::make_shared<const line_store>(numbered(0, 20));
  std::shared_ptr<const line_store> before = first;
  std::vector<std::int64_t> flat = starts(*first);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    const step& st = steps[k];
    const std::int64_t base = 1000 * static_cast<std::int64_t>(k + 1);
    auto now = std::make_shared<const line_store>(numbered(base, st.own), before, st.from, st.shift);
    std::vector<std::int64_t> want;
    for (std::int64_t i = 0; i < st.own; ++i) want.push_back(base + i);
    for (std::size_t i = st.from; i < flat.size(); ++i) want.push_back(flat[i] - st.shift);
    EXPECT_EQ(starts(*now), want);
    EXPECT_EQ(starts_by_index(*now), want);
    ASSERT_EQ(now->size(), want.size());
    if (!want.empty()) {
      EXPECT_EQ(now->front().start_index, want.front());
      EXPECT_EQ(now->back().start_index, want.back());
    }
    flat = want;
    before = now;
  }
}

// Where each store goes on inside the runs of the one before, the runs
// add up; past a few the store copies all but the last into its own, so
// that finding a line stays a short scan, and reads the same, the runs'
// indices taken down as they were read.
TEST(LineStore, ManyRunsAreCopiedOnceAndReadTheSame) {
  std::shared_ptr<const line_store> s = std::make_shared<const line_store>(numbered(0, 100));
  std::vector<std::int64_t> flat = starts(*s);
  std::size_t most = 0;
  for (int k = 1; k <= 30; ++k) {
    // Two lines of its own, then the store before's from its second line:
    // the own lines before it are kept as a run.
    const std::int64_t shift = k % 3;
    s = std::make_shared<const line_store>(numbered(1000 * k, 2), s, 1, shift);
    std::vector<std::int64_t> want = {1000 * k, 1000 * k + 1};
    for (std::size_t i = 1; i < flat.size(); ++i) want.push_back(flat[i] - shift);
    ASSERT_EQ(starts_by_index(*s), want) << k;
    ASSERT_EQ(starts(*s), want) << k;
    flat = want;
    most = std::max(most, s->runs());
  }
  EXPECT_GT(most, 2u);
  EXPECT_LE(most, 8u);
}

// A walk that ended early leaves its settled lines and the way to the
// rest. The packer's readings answer from the settled lines alone; every
// other reading (the count, a line whole with its cost to the end, a
// comparison, a store that goes on in it) is the walk to the end's, made
// once.
TEST(LineStore, SettledLinesReadAsTheWalkToTheEndElsewhere) {
  std::vector<knuth_line> all = numbered(0, 10), settled = numbered(0, 6);
  for (std::size_t i = 0; i < all.size(); ++i) all[i].cost_to_end = 100.0 - static_cast<double>(i);
  for (std::size_t i = 0; i < settled.size(); ++i) settled[i].cost_to_end = 50.0 - static_cast<double>(i);
  const auto whole = std::make_shared<const line_store>(all);
  int made = 0;
  const auto part = [&] {
    return std::make_shared<const line_store>(settled, 4, [&made, whole] {
      ++made;
      return line_store::whole{whole, {}};
    });
  };
  const auto p = part();
  EXPECT_TRUE(p->partial());
  EXPECT_EQ(p->settled(), 4u);
  EXPECT_TRUE(p->holds(3));
  EXPECT_EQ(p->count_from(1, 3), 3u);
  EXPECT_EQ(p->start_index(3), 3);
  EXPECT_EQ(p->as_set(2).start_index, 2);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(p->count_from(3, 5), 5u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(p->size(), 10u);
  EXPECT_EQ(p->front().cost_to_end, 100.0);
  EXPECT_EQ(p->back().start_index, 9);
  EXPECT_EQ(p->count_from(8, 5), 2u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(starts(line_store({}, part(), 2)), std::vector<std::int64_t>({2, 3, 4, 5, 6, 7, 8, 9}));
  // Its lines in a row are the whole store's, to the end.
  EXPECT_EQ(part()->to_vector().size(), 10u);
  // Runs compare by all their lines: a partial store's as the whole one.
  using para_main::line_run;
  EXPECT_EQ(line_run(part(), 1), line_run(whole, 1));
  EXPECT_EQ(line_run(part(), 1), line_run(part(), 1));
  EXPECT_NE(line_run(part(), 1), line_run(std::make_shared<const line_store>(numbered(0, 6)), 1));
  EXPECT_TRUE((line_run(part(), 0) <=> line_run(whole, 0)) == 0);
  EXPECT_FALSE(line_run(part(), 9).empty());
  EXPECT_TRUE(line_run(part(), 10).empty());
}

}  // namespace
}  // namespace zelvar::pack::knuth
