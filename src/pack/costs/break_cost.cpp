/*
 * Maps a hyphenation score to a stepped factor, without interpolation.
 */
#include "pack/costs/break_cost.h"

namespace zelvar::break_cost {

double hyphen_score_factor(double score) {
  if (score <= 20) return 1.25;
  if (score < 512) return 1.0;
  return 0.5;
}

}  // namespace zelvar::break_cost
