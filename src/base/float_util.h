#pragma once
// Float helpers shared by layout, PDF writing, SVG and MathML.
#include <compare>
#include <optional>
#include <span>
#include <vector>

namespace zelvar::float_util {

// The order the system's records use for floats, total so that records can
// key ordered maps: by value, -0.0 equivalent to 0.0, every NaN after every
// number (infinity included) and equivalent to every other NaN. A NaN that
// tied with everything would make 1 ~ NaN ~ 2 while 1 < 2, and a map keyed
// that way loses or merges entries.
std::weak_ordering compare(double a, double b);

// The equality that agrees with compare: equal as numbers, or both NaN.
bool equal(double a, double b);

// Lists of floats in that order, element by element, then by length.
std::weak_ordering compare(std::span<const double> a, std::span<const double> b);
bool equal(std::span<const double> a, std::span<const double> b);

// A double usable as a map key, in the order and equality above.
struct boxed_float {
  double value = 0;
  friend bool operator==(const boxed_float& a, const boxed_float& b);
  friend std::weak_ordering operator<=>(const boxed_float& a, const boxed_float& b) {
    return compare(a.value, b.value);
  }
};

// a / b, or 0 when b is 0.
double divide_or_zero(double a, double b);

// (1 - t) a + t b.
double lerp(double a, double b, double t);

// x limited to hi, then raised to lo: lo wins when lo > hi.
double clamp(double x, double lo, double hi);

// |a - b| <= eps; false when any is NaN.
bool near(double a, double b, double eps);

// The remainder of a / b with the sign of a.
double fmod(double a, double b);

// The sum in list order, starting from 0.
double sum(const std::vector<double>& list);

std::optional<double> min_list(const std::vector<double>& list);
std::optional<double> max_list(const std::vector<double>& list);

}  // namespace zelvar::float_util
