#pragma once
// Ranges of lengths in points: the white space at the foot of a page is not
// one length but every length the content above it can still stretch or
// shrink to. The operations do not insist on min <= max; every range the
// paginator makes has it. Values are immutable; the order is min, then max,
// floats in the total order of the geometry records (NaN after numbers).
#include <compare>

#include "geom/real.h"

namespace zelvar::range_arith {

struct range {
  geom::real min = 0;
  geom::real max = 0;
  friend bool operator==(const range&, const range&) = default;
  friend auto operator<=>(const range&, const range&) = default;
};

// Between v and v - d, whichever way round.
range from_value_and_delta(double v, double d);
// The non-negative part of r, [0, 0] when none of it is.
range clip_non_negative(const range& r);
// Every difference of a value of a and a value of b.
range difference(const range& a, const range& b);
// The absolute values of the values of r.
range abs_range(const range& r);
bool min_at_least(const range& r, double x);
bool max_at_most(const range& r, double x);
// Every value of s exceeds every value of r by more than x.
bool above_by_more_than(const range& r, const range& s, double x);

}  // namespace zelvar::range_arith
