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
  if (!placed) out.push_back(r);
  return out;
}

}  // namespace zelvar::unicode_range
