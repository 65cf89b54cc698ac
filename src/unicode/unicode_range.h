#pragma once
// Sets of code points as sorted, disjoint, inclusive ranges.
#include <utility>
#include <vector>

#include "unicode/codepoint.h"

namespace zelvar::unicode_range {

using range = std::pair<codepoint::unicode, codepoint::unicode>;  // (first, last), inclusive
using unicode_range = std::vector<range>;

// Inserts (first, last) in order, merged with every range it shares a code
// point with.
unicode_range insert_range(range r, const unicode_range& list);

// Every range of `add` inserted into `into`: the union, sorted by first code
// point, ranges that share a code point merged, ranges that only touch kept
// apart. One sort and one sweep, so long lists cost n log n, not n squared.
unicode_range add_ranges(const unicode_range& add, const unicode_range& into);

// Whether some range holds c; the walk stops at the first range past c.
bool contains(codepoint::unicode c, const unicode_range& list);

}  // namespace zelvar::unicode_range
