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

}  // namespace zelvar::unicode_range
