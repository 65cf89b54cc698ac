/*
 * Orders, tests and unwraps sizes that may still be unknown. Each function asks the variant for
 * its known alternative and takes a null answer to mean unknown.
 */
#include "prepack/used_size.h"

#include <cmath>

#include "base/float_util.h"

namespace zelvar::used_size {

std::weak_ordering operator<=>(const used_size& a, const used_size& b) {
  const auto* x = std::get_if<definite>(&a.v);
  const auto* y = std::get_if<definite>(&b.v);
  if (x && y) return float_util::compare(x->value, y->value);
  // Exactly one side is known from here on, and it sorts first whatever its points: 900 pt comes
  // before an unknown size.
  if (x) return std::weak_ordering::less;
  if (y) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

used_size from_maybe_length(std::optional<double> points) {
  if (points) return {definite{*points}};
  return {indefinite{}};
}

double value_or_zero(const used_size& s) {
  const auto* d = std::get_if<definite>(&s.v);
  return d ? d->value : 0;
}

bool approx_equal(const used_size& a, const used_size& b) {
  const auto* x = std::get_if<definite>(&a.v);
  const auto* y = std::get_if<definite>(&b.v);
  // A known 0 pt and an unknown size differ here, although value_or_zero gives 0 for both.
  if (!x || !y) return !x && !y;
  return std::fabs(x->value - y->value) <= 0.0001;
}

bool equal(const used_size& a, const used_size& b) { return a == b; }
std::weak_ordering compare(const used_size& a, const used_size& b) { return a <=> b; }

}  // namespace zelvar::used_size
