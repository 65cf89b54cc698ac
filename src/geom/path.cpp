/*
 * Rounds halves upward, towards positive infinity, for negative coordinates too.
 */
#include "geom/path.h"

#include <cmath>

namespace zelvar::pdf {

double round_to_4_places(double x) { return std::floor(x * 10000 + 0.5) / 10000; }

}  // namespace zelvar::pdf
