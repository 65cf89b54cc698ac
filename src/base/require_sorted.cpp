/*
 * The non-template checks: each tests one condition and, when it does not hold, passes the
 * caller's text to fail, which does not return.
 */
#include "base/require_sorted.h"

#include <string>

#include "base/abort.h"

namespace zelvar::require_sorted {

void fail(std::string_view text) { abort::abort(text); }

void require_int_less(std::string_view text, long long a, long long b) {
  if (!(a < b)) fail(text);
}
void require_int_at_most(std::string_view text, long long a, long long b) {
  if (!(a <= b)) fail(text);
}
void require_float_equal(std::string_view text, double a, double b) {
  if (!(a == b)) fail(text);
}
void require_float_less(std::string_view text, double a, double b) {
  // Negated rather than written a >= b: a NaN makes both comparisons false, so this form fails on
  // it.
  if (!(a < b)) fail(text);
}
void require_float_at_most(std::string_view text, double a, double b) {
  if (!(a <= b)) fail(text);
}
void require_true(std::string_view text, bool condition) {
  if (!condition) fail(text);
}
void require_false(std::string_view text, bool condition) {
  if (condition) fail(text);
}

}  // namespace zelvar::require_sorted
