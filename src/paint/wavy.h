#pragma once
// The path of a horizontal wavy line: one S-shaped cubic per period from a
// start x to an end x around a centre line, its phase tied to an origin so
// that pieces of one line drawn separately join into one wave.
//
// A period's curve reaches cp_dist / (2 sqrt 3) from the centre line: pass
// cp_dist = 2 sqrt(3) A for an amplitude A. Periods shorter than
// min_period are drawn min_period long: a hair-thin decoration would
// otherwise ask for billions of curves.
#include <optional>
#include <vector>

#include "gir/gir.h"

namespace zelvar::writepdf::wavy {

inline constexpr double min_period = 0.5;

struct wavy_params {
  double period = 0;
  double cp_dist = 0;
};

// The curves from (x1, y) to about (x2, y); none when x2 - x1 is not above
// 0 or an end is not finite.
std::optional<std::vector<gir::path_segment_op>> wavy_segments(const wavy_params& p, double x1, double x2, double y);
// The wave with its phase origin at x0, from x1 to x2.
gir::subpath wavy_subpath(const wavy_params& p, double x0, double x1, double x2, double y);

}  // namespace zelvar::writepdf::wavy
