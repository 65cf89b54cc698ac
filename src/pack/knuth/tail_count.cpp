#include "pack/knuth/tail_count.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/canon.h"

namespace zelvar::pack::knuth {

namespace {

// Every k_step-th cell of the list last counted whole, from the oldest
// mark on, with its count to the end. The list from the oldest mark on is
// held, so that no marked cell is freed and its address taken by another.
// A count that meets a mark lets go of the marks before it, which the
// later counts of a paragraph's rest have passed.
struct tail_marks final : canon::table_base {
  items held;
  std::deque<const void*> marks;  // oldest first
  std::unordered_map<const void*, std::size_t> left;  // a mark's count to the end
  std::size_t read = 0;
  void clear() {
    held = items{};
    marks.clear();
    left.clear();
  }
  // Another thread's copy starts afresh.
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<tail_marks>(); }
};

constexpr std::size_t k_step = 64;
// A list shorter than this is counted plainly and leaves no marks: its
// count costs less than the marks would.
constexpr std::size_t k_marked_from = 4096;
// A count that meets no mark in this many cells counts the rest plainly
// and marks the list afresh. A walk's rest leads with the cells the walk
// before made (the words it cut, the floats it held back) as far as it
// read, mostly to the next float, some hundreds of cells; a list that
// meets no mark at all costs at most this many lookups more than a plain
// count.
constexpr std::size_t k_looked_for = 4096;

// The count of `list` from `it`, the `n`-th cell, on, with every_step
// holding the cells before it that a mark would go on; they are kept as
// marks only where the list is long.
std::size_t count_and_mark(tail_marks& t, const items& list, items::iterator it, std::size_t n,
                           std::vector<const void*>& every_step) {
  const std::size_t from = n;
  for (; it != list.end(); ++it, ++n)
    if (n % k_step == 0) every_step.push_back(it.cell_address());
  t.read += n - from;
  if (n < k_marked_from) return n;
  t.clear();
  t.held = list;
  for (std::size_t k = 0; k < every_step.size(); ++k) {
    t.marks.push_back(every_step[k]);
    t.left.emplace(every_step[k], n - k * k_step);
  }
  return n;
}

}  // namespace

std::size_t cells_to_end(const items& list) {
  tail_marks& t = canon::side_table<tail_marks>();
  std::vector<const void*> every_step;
  std::size_t before = 0;
  auto it = list.begin();
  if (!t.marks.empty())
    for (; it != list.end() && before < k_looked_for; ++it, ++before) {
      const auto found = t.left.find(it.cell_address());
      if (found == t.left.end()) {
        if (before % k_step == 0) every_step.push_back(it.cell_address());
        continue;
      }
      while (t.marks.front() != it.cell_address()) {
        t.left.erase(t.marks.front());
        t.marks.pop_front();
      }
      t.held = items::from(it);
      t.read += before + 1;
      return before + found->second;
    }
  t.read += before;
  // No mark met soon: the rest is counted on from where the look stopped.
  return count_and_mark(t, list, it, before, every_step);
}

std::size_t cells_to_end_read() { return canon::side_table<tail_marks>().read; }

}  // namespace zelvar::pack::knuth
