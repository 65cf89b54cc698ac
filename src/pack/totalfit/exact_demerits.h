#pragma once
// A solution's accumulated demerits, summed without rounding.
//
// Each line's cost is a double, as the cost formulas give it; summed as
// doubles along a solution's lines, the total rounds by where it lies
// against the powers of two, so two walks over the same lines from other
// starts (one carrying some amount more) could order two equally dear
// choices apart. Here a total is a whole count of 2^-64, and a cost is
// converted to that count once, on its own: every cost of 2^-12 or more
// converts exactly (its last bit is at least 2^-64), a smaller one rounds
// to the nearest count, ties to even, the same whatever total it is added
// to. Sums and differences of finite totals are then exact, so every
// comparison of two totals, and of a difference with a limit, depends
// only on the difference: a walk whose totals are another's moved by one
// amount decides every choice as that one did.
//
// From a magnitude of 2^62 (about 4.6e18) on, a total is held as the
// double it is and summed as doubles are, rounding as before: a justified
// line that can hardly stretch is priced far beyond that (1e20 and more),
// and such totals must still order by their size, not tie as one
// infinity. They lie above (or below) every count, in the order of their
// doubles, the infinities at the ends; costs that are not numbers stay so
// and act as doubles do (a NaN is unordered with everything, infinity
// less infinity is a NaN). Only the counts are exact: `is_finite` tells
// them, and a walk meets another only through totals below 2^52, far
// below the limit.
//
// Stored as two 64-bit halves, so that a solution that holds one needs
// no more than 8-byte alignment: it grows by the one word the count adds,
// not by a padded pair.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zelvar::pack::total_fit {

class exact_demerits {
 public:
  __extension__ typedef __int128 rep;
  __extension__ typedef unsigned __int128 urep;

  // Trivial, as a double's: declared bare, a total is unset until written
  // (`exact_demerits x{}` is 0). Room that holds totals, such as the
  // pruning index's tables, is then not cleared each time it is made.
  exact_demerits() = default;
  // Implicit: a line's cost or a limit converts where a total is wanted.
  exact_demerits(double x) { set(from_double(x)); }

  double to_double() const {
    const rep v = get();
    if (v == k_nan) return std::numeric_limits<double>::quiet_NaN();
    if (v >= k_limit) return std::bit_cast<double>(static_cast<std::uint64_t>(v - k_limit));
    if (v <= -k_limit) return -std::bit_cast<double>(static_cast<std::uint64_t>(-v - k_limit));
    // One rounding, of the count; the scaling is exact.
    return static_cast<double>(v) * 0x1p-64;
  }
  bool is_nan() const { return get() == k_nan; }
  // Whether the total is an exact count: the counts lie within +-2^126,
  // their high halves within +-2^62; totals held as doubles and NaN have
  // high halves beyond.
  bool is_finite() const {
    return static_cast<std::uint64_t>(hi_) + (std::uint64_t{1} << 62) < (std::uint64_t{1} << 63);
  }

  friend exact_demerits operator+(exact_demerits a, exact_demerits b) {
    if (!a.is_finite() || !b.is_finite()) [[unlikely]]
      return exact_demerits(a.to_double() + b.to_double());
    return of_sum(a.get() + b.get());
  }
  friend exact_demerits operator-(exact_demerits a, exact_demerits b) {
    if (!a.is_finite() || !b.is_finite()) [[unlikely]]
      return exact_demerits(a.to_double() - b.to_double());
    return of_sum(a.get() - b.get());
  }
  exact_demerits& operator+=(exact_demerits b) { return *this = *this + b; }

  // std::abs((a - b).to_double()) <= bound, told from the difference's
  // high half where that settles it: converting a count of more than 64
  // bits to a double is a library call, and a break of densely tied text
  // weighs dozens of pairs of totals so.
  friend bool gap_within(exact_demerits a, exact_demerits b, double bound) {
    if (a.is_finite() && b.is_finite()) [[likely]] {
      const rep x = a.get(), y = b.get();
      const urep d = x < y ? static_cast<urep>(y - x) : static_cast<urep>(x - y);
      if (d < static_cast<urep>(k_limit)) [[likely]] {
        // The gap is a count d, its double d's nearest times 2^-64: it is at
        // most `bound` just when d's nearest is at most s, both scalings
        // being by a power of two (s is infinite only far beyond any gap).
        const double s = bound * 0x1p64;
        const auto h = static_cast<std::uint64_t>(d >> 64);
        if (h == 0) return static_cast<double>(static_cast<std::uint64_t>(d)) <= s;
        // Rounding keeps order: d's nearest lies between h's and h + 1's,
        // moved up 64 places (h is below 2^62).
        if (static_cast<double>(h + 1) * 0x1p64 <= s) return true;
        if (static_cast<double>(h) * 0x1p64 > s) return false;
        return static_cast<double>(static_cast<rep>(d)) <= s;
      }
    }
    return std::abs((a - b).to_double()) <= bound;
  }

  // As doubles compare: false wherever a NaN takes part. Totals held as
  // doubles sit beyond the counts in their doubles' order (a positive
  // double's bits grow with it), so all compare as counts.
  friend bool operator<(exact_demerits a, exact_demerits b) {
    const rep x = a.get(), y = b.get();
    return x < y && x != k_nan;  // k_nan is the least count: only x can be it where x < y
  }
  friend bool operator>(exact_demerits a, exact_demerits b) { return b < a; }
  friend bool operator<=(exact_demerits a, exact_demerits b) {
    const rep x = a.get(), y = b.get();
    return x <= y && x != k_nan && y != k_nan;
  }
  friend bool operator>=(exact_demerits a, exact_demerits b) { return b <= a; }
  friend bool operator==(exact_demerits a, exact_demerits b) {
    const rep x = a.get();
    return x == b.get() && x != k_nan;
  }

  // For tests: the count of 2^-64 (beyond +-2^126 a double's bits moved
  // past the counts, NaN the least).
  rep count() const { return get(); }

 private:
  static constexpr rep k_max = ~(static_cast<rep>(1) << 127);
  static constexpr rep k_nan = -k_max - 1;
  // Counts lie strictly within +-2^126 of 0: a sum or difference of two
  // of them cannot overflow the representation. A magnitude of 2^62 or
  // more is k_limit plus its double's bits (+-: the double's sign), up to
  // those of infinity, well within the representation.
  static constexpr rep k_limit = static_cast<rep>(1) << 126;

  static rep beyond(double x) {
    const rep v = k_limit + static_cast<rep>(std::bit_cast<std::uint64_t>(std::abs(x)));
    return x < 0 ? -v : v;
  }
  static exact_demerits of_sum(rep v) {
    exact_demerits r;
    if (v >= k_limit || v <= -k_limit) [[unlikely]]
      r.set(beyond(static_cast<double>(v) * 0x1p-64));
    else
      r.set(v);
    return r;
  }
  // Every line's cost goes through here, once per solution it extends:
  // read off the double's bits, with no call into the library.
  static rep from_double(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int exp = static_cast<int>((bits >> 52) & 0x7ff);
    // At 2^62 and above (and infinities, NaN): held as the double.
    if (exp >= 1023 + 62) [[unlikely]]
      return std::isnan(x) ? k_nan : beyond(x);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (exp ? std::uint64_t{1} << 52 : 0);
    // x is mantissa * 2^(exp - 1075) (exp 0 is read as 1), so the count is
    // the mantissa moved by exp - 1011 places.
    const int shift = std::max(exp, 1) - 1011;
    urep count;
    if (shift >= 0) [[likely]] {
      count = static_cast<urep>(mantissa) << shift;  // at most 126 bits: exp < 1085
    } else if (shift > -64) {
      // Below 2^-12 the cost may have bits below one count: rounded to the
      // nearest, ties to even.
      const std::uint64_t kept = mantissa >> -shift;
      const std::uint64_t rest = mantissa & ((std::uint64_t{1} << -shift) - 1);
      const std::uint64_t half = std::uint64_t{1} << (-shift - 1);
      count = kept + (rest > half || (rest == half && (kept & 1)));
    } else {
      count = 0;  // below half a count: at most 2^52 * 2^-64
    }
    const rep v = static_cast<rep>(count);
    return bits >> 63 ? -v : v;
  }
  rep get() const {
    return static_cast<rep>((static_cast<urep>(static_cast<std::uint64_t>(hi_)) << 64) | lo_);
  }
  void set(rep v) {
    lo_ = static_cast<std::uint64_t>(v);
    hi_ = static_cast<std::int64_t>(v >> 64);
  }
  std::uint64_t lo_;
  std::int64_t hi_;
};

}  // namespace zelvar::pack::total_fit
