#include "pack/block/fits.h"

#include <cmath>

namespace zelvar::pack::fits {

// Spelled out rather than left to the comparison: `room + tol >= need` is
// already false for a NaN, but a later rewrite as `need - room <= tol` or a
// negation would not be.
bool fits_loose(double need, double room) {
  if (std::isnan(need) || std::isnan(room)) return false;
  return room + loose_tolerance >= need;
}

bool fits(double need, double room) {
  if (std::isnan(need) || std::isnan(room)) return false;
  return room + tolerance >= need;
}

}  // namespace zelvar::pack::fits
