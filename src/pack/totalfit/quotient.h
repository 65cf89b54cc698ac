#pragma once
// A quotient's comparison with a limit, as the rounded division answers it,
// mostly without dividing.

namespace zelvar::pack::total_fit {

// Whether num / den, rounded as the division rounds it, is above `limit`
// (between 1 and 16). The walk's screens ask this of nearly every point
// they look at and branch on the answer, which waited on the division's
// latency each time; the quotient is nearly always far from the limit, so
// the product p = den * limit, rounded, settles it for a positive den:
// - num below p is below den * limit itself (p is the double nearest to
//   it, and num a double), so the exact quotient is below the limit and
//   rounds to it at most;
// - num above p scaled by 1 + 2^-40 puts the exact quotient more than
//   2^-41 of the limit above it (each rounding is at most 2^-53 of its
//   result), past the double after the limit (a step of at most 2^-52 of
//   it). Below the normal range, where a rounding may be coarser, num is
//   a whole step above p, half a step above den * limit, which is still
//   more than 2^-53 of it.
// Only the band between is divided, as are a den that is not positive and
// a NaN (for which neither comparison holds).
[[gnu::always_inline]] inline bool quotient_above(double num, double den, double limit) {
  const double p = den * limit;
  if (p > 0) [[likely]] {
    if (num > p * (1 + 0x1p-40)) return true;
    if (num < p) return false;
  }
  return num / den > limit;
}

}  // namespace zelvar::pack::total_fit
