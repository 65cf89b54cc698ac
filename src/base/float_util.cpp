/*
 * Orders, compares and reduces doubles. NaN has a fixed place in compare and equal, while the
 * other functions leave it to the plain operators. The list overloads apply the scalar ones
 * element by element.
 */
#include "base/float_util.h"

#include <cmath>

namespace zelvar::float_util {

std::weak_ordering compare(double a, double b) {
  const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
  if (a_nan || b_nan) {
    // At least one is NaN here, so matching flags mean both are.
    if (a_nan == b_nan) return std::weak_ordering::equivalent;
    return a_nan ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  if (a < b) return std::weak_ordering::less;
  if (a > b) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

bool equal(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::weak_ordering compare(std::span<const double> a, std::span<const double> b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare(a[i], b[i]); c != 0) return c;
  // Reached when one list is a prefix of the other: {1, 2} sorts before {1, 2, 0}.
  return a.size() <=> b.size();
}

bool equal(std::span<const double> a, std::span<const double> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equal(a[i], b[i])) return false;
  return true;
}

bool operator==(const boxed_float& a, const boxed_float& b) { return equal(a.value, b.value); }

double divide_or_zero(double a, double b) { return b == 0 ? 0.0 : a / b; }

double lerp(double a, double b, double t) { return (1 - t) * a + b * t; }

double clamp(double x, double lo, double hi) {
  // A NaN x fails this test and becomes hi, so clamp(NaN, 0, 1) gives 1.
  double r = x <= hi ? x : hi;
  return r <= lo ? lo : r;
}

bool near(double a, double b, double eps) { return std::fabs(a - b) <= eps; }

double fmod(double a, double b) { return std::fmod(a, b); }

double sum(const std::vector<double>& list) {
  double total = 0;
  for (double x : list) total += x;
  return total;
}

std::optional<double> min_list(const std::vector<double>& list) {
  if (list.empty()) return std::nullopt;
  // A NaN in first place stays the result, since no x compares below it; a later NaN is passed
  // over.
  double m = list.front();
  for (double x : list)
    if (x < m) m = x;
  return m;
}

std::optional<double> max_list(const std::vector<double>& list) {
  if (list.empty()) return std::nullopt;
  double m = list.front();
  for (double x : list)
    if (x > m) m = x;
  return m;
}

}  // namespace zelvar::float_util
