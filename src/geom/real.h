#pragma once
// The float that geometry and drawing records are made of. It behaves as a
// plain double in arithmetic, but two of them compare in one total order: by
// value, with every NaN after every number and equal to every other NaN
// (and -0 equal to +0). Equality agrees with that order, so records that
// hold reals can key maps and sets even when a computation produced a NaN.
// Mixed comparisons (a real against a double) are the plain numeric ones.
#include <compare>
#include <concepts>

namespace zelvar::geom {

struct real {
  double v = 0;

  constexpr real() = default;
  constexpr real(double x) : v(x) {}
  constexpr operator double() const { return v; }

  constexpr real& operator+=(double x) { v += x; return *this; }
  constexpr real& operator-=(double x) { v -= x; return *this; }
  constexpr real& operator*=(double x) { v *= x; return *this; }
  constexpr real& operator/=(double x) { v /= x; return *this; }

  // Templates, so that only real against real takes this order.
  template <std::same_as<real> A, std::same_as<real> B>
  friend constexpr bool operator==(const A& a, const B& b) {
    return a.v == b.v || (a.v != a.v && b.v != b.v);
  }
  template <std::same_as<real> A, std::same_as<real> B>
  friend constexpr std::weak_ordering operator<=>(const A& a, const B& b) {
    const bool an = a.v != a.v, bn = b.v != b.v;
    if (an || bn) return an == bn ? std::weak_ordering::equivalent
                         : an     ? std::weak_ordering::greater
                                  : std::weak_ordering::less;
    if (a.v < b.v) return std::weak_ordering::less;
    if (b.v < a.v) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }
};

// Plain float minimum and maximum: p <= q gives p; with a NaN the second
// argument wins.
constexpr double min(double p, double q) { return p <= q ? p : q; }
constexpr double max(double p, double q) { return q <= p ? p : q; }

}  // namespace zelvar::geom
