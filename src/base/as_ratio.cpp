/*
 * Scales a value by a ratio that may be missing: the optional forms pass an empty ratio on as none
 * and otherwise defer to the plain ones, zero divisor included.
 */
#include "base/as_ratio.h"

#include "base/float_util.h"

namespace zelvar::as_ratio {

double divide_by(double divisor, double value) { return float_util::divide_or_zero(value, divisor); }

double multiply_by(double factor, double value) { return value * factor; }

std::optional<double> divide_by_optional(std::optional<double> divisor, double value) {
  if (!divisor) return std::nullopt;
  return divide_by(*divisor, value);
}

std::optional<double> multiply_by_optional(std::optional<double> factor, double value) {
  if (!factor) return std::nullopt;
  return multiply_by(*factor, value);
}

}  // namespace zelvar::as_ratio
