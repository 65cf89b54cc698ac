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

namespace zelvar::pack::knuth {
namespace {

// Lines told apart by their start index.
std::vector<knuth_line> numbered(std::int64_t from, std::int64_t count) {
  std::vector<knuth_line> out(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)].start_index = from + i;
  return out;
}

std::vector<std::int64_t> starts(const line_store& s) {
  std::vector<std::int64_t> out;
  for (const knuth_line& l : s) out.push_back(l.start_index);
  return out;
}

std::vector<std::int64_t> starts_by_index(const line_store& s) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < s.size(); ++i) out.push_back(s[i].start_index);
  return out;
}

// Each store takes a few lines of its own, then the store before's from
// some line on: inside its own lines, inside a run it reads elsewhere, at
// a run's boundary, past its end.
TEST(LineStore, ChainedStoresReadAsOneArray) {
  struct step {
    std::int64_t own;   // lines of its own, numbered on from 1000 * step
    std::size_t from;   // where in the store before it goes on
  };
  const std::vector<step> steps = {{3, 1}, {2, 4}, {4, 2}, {1, 0}, {5, 7}, {2, 3}, {0, 1}, {3, 100}};
  auto first = std::make_shared<const line_store>(numbered(0, 20));
  std::shared_ptr<const line_store> before = first;
  std::vector<std::int64_t> flat = starts(*first);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    const step& st = steps[k];
    const std::int64_t base = 1000 * static_cast<std::int64_t>(k + 1);
    auto now = std::make_shared<const line_store>(numbered(base, st.own), before, st.from);
    std::vector<std::int64_t> want;
    for (std::int64_t i = 0; i < st.own; ++i) want.push_back(base + i);
    if (st.from < flat.size()) want.insert(want.end(), flat.begin() + static_cast<std::ptrdiff_t>(st.from), flat.end());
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
// that finding a line stays a short scan, and reads the same.
TEST(LineStore, ManyRunsAreCopiedOnceAndReadTheSame) {
  std::shared_ptr<const line_store> s = std::make_shared<const line_store>(numbered(0, 100));
  std::vector<std::int64_t> flat = starts(*s);
  std::size_t most = 0;
  for (int k = 1; k <= 30; ++k) {
    // Two lines of its own, then the store before's from its second line:
    // the own lines before it are kept as a run.
    s = std::make_shared<const line_store>(numbered(1000 * k, 2), s, 1);
    std::vector<std::int64_t> want = {1000 * k, 1000 * k + 1};
    want.insert(want.end(), flat.begin() + 1, flat.end());
    ASSERT_EQ(starts_by_index(*s), want) << k;
    flat = want;
    most = std::max(most, s->runs());
  }
  EXPECT_GT(most, 2u);
  EXPECT_LE(most, 8u);
}

}  // namespace
}  // namespace zelvar::pack::knuth
