/*
 * Interval arithmetic on lengths, which keeps min at or below max whenever the inputs do.
 */
#include "pack/common/range_arith.h"

namespace zelvar::range_arith {

range from_value_and_delta(double v, double d) {
  return d >= 0 ? range{v - d, v} : range{v, v - d};
}

range clip_non_negative(const range& r) {
  if (r.min >= 0.0) return r;
  return range{0.0, r.max > 0.0 ? double(r.max) : 0.0};
}

// Opposite ends are paired: [5, 8] less [1, 2] gives [3, 7].
range difference(const range& a, const range& b) { return range{a.min - b.max, a.max - b.min}; }

range abs_range(const range& r) {
  if (r.min >= 0.0) return r;
  if (r.max < 0.0) return range{-r.max, -r.min};
  // Zero lies inside, so the farther end sets the maximum: [-5, 3] gives [0, 5].
  return range{0.0, r.max > -r.min ? double(r.max) : -r.min};
}

bool min_at_least(const range& r, double x) { return r.min >= x; }
bool max_at_most(const range& r, double x) { return r.max <= x; }
bool above_by_more_than(const range& r, const range& s, double x) { return s.min > r.max + x; }

}  // namespace zelvar::range_arith
