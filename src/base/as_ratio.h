#pragma once
// Arithmetic with an optional ratio (an image's intrinsic aspect ratio, which
// not every image has).
#include <optional>

namespace zelvar::as_ratio {

// value / divisor, or 0 when the divisor is 0.
double divide_by(double divisor, double value);
double multiply_by(double factor, double value);

// The same; none when there is no ratio.
std::optional<double> divide_by_optional(std::optional<double> divisor, double value);
std::optional<double> multiply_by_optional(std::optional<double> factor, double value);

}  // namespace zelvar::as_ratio
