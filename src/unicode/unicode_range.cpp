/*
 * Builds and searches sorted range lists; both builders return a new list and merge only on a
 * shared code point, so (1,3) and (4,6) stay separate. insert_range and contains rely on sorted
 * input, while add_ranges sorts for itself.
 */
#include "unicode/unicode_range.h"

#include <algorithm>

namespace zelvar::unicode_range {

unicode_range insert_range(range r, const unicode_range& list) {
  unicode_range out;
  out.reserve(list.size() + 1);
  bool placed = false;
  for (const range& x : list) {
    if (x.second < r.first) {
      out.push_back(x);
    } else if (x.first > r.second) {
      if (!placed) {
        out.push_back(r);
        placed = true;
      }
      out.push_back(x);
    } else {
      // Shares at least one code point: the two become one range.
      r.first = std::min(r.first, x.first);
      r.second = std::max(r.second, x.second);
    }
  }
  // Still pending when no range lies past r: (4,9) into (1,5), (8,12) grows to (1,9), then (1,12),
  // and is added here.
  if (!placed) out.push_back(r);
  return out;
}

unicode_range add_ranges(const unicode_range& add, const unicode_range& into) {
  unicode_range all;
  all.reserve(add.size() + into.size());
  all.insert(all.end(), into.begin(), into.end());
  all.insert(all.end(), add.begin(), add.end());
  std::sort(all.begin(), all.end());
  unicode_range out;
  for (const range& r : all) {
    // The maximum keeps (1,9) whole when (2,3) follows.
    if (!out.empty() && r.first <= out.back().second) out.back().second = std::max(out.back().second, r.second);
    else out.push_back(r);
  }
  return out;
}

bool contains(codepoint::unicode c, const unicode_range& list) {
  for (const range& r : list) {
    if (r.first > c) return false;
    if (c <= r.second) return true;
  }
  return false;
}

}  // namespace zelvar::unicode_range
