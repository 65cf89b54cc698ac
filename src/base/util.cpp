/*
 * Orders and equates records of two doubles field by field through float_util, with one helper
 * behind the three orderings.
 */
#include "base/util.h"

#include "base/float_util.h"

namespace zelvar::util {

namespace {
std::weak_ordering compare_pair(double a1, double a2, double b1, double b2) {
  // (1, 5) against (1, 3): the first fields tie, so 5 against 3 decides.
  if (auto c = float_util::compare(a1, b1); c != 0) return c;
  return float_util::compare(a2, b2);
}
}  // namespace

std::weak_ordering compare_pos(const pos& a, const pos& b) { return compare_pair(a.x, a.y, b.x, b.y); }
std::weak_ordering compare_size(const size& a, const size& b) { return compare_pair(a.w, a.h, b.w, b.h); }
std::weak_ordering compare_ud(const ud& a, const ud& b) {
  return compare_pair(a.first, a.second, b.first, b.second);
}

// With built-in ==, a pos holding a NaN would differ from its own copy.
bool pos_equal(const pos& a, const pos& b) { return float_util::equal(a.x, b.x) && float_util::equal(a.y, b.y); }
bool size_equal(const size& a, const size& b) { return float_util::equal(a.w, b.w) && float_util::equal(a.h, b.h); }

}  // namespace zelvar::util
