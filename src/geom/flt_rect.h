#pragma once
// Which parts of a rectangle no rectangle of a list covers. The uncovered
// area is kept as horizontal bands, each with its free x-intervals; every
// cover is cut out of them and the remainder comes back as rectangles.
// Slivers thinner than 0.125 are discarded, and band boundaries closer than
// 0.125 merge at their midpoint. Lengths are points.
#include <compare>
#include <utility>
#include <vector>

#include "geom/real.h"

namespace zelvar::flt_rect {

using geom::real;

inline constexpr double tolerance = 0.125;

struct flt_rect {
  real x_min, y_min, x_max, y_max;
  friend bool operator==(const flt_rect&, const flt_rect&) = default;
  friend auto operator<=>(const flt_rect&, const flt_rect&) = default;
};
using flt_rects = std::vector<flt_rect>;

// The free x-intervals of one band, disjoint, in increasing x.
using ribbon = std::vector<std::pair<real, real>>;
// Bands (y, ribbon) in increasing y; a band runs to the next band's y, and
// the last one only marks where the area ends.
using band = std::pair<real, ribbon>;
using slices = std::vector<band>;

// The uncovered part of a starting rectangle. The first band's ribbon is
// never empty, neighbouring bands differ, and [] is nothing left.
struct rect_coverage {
  std::vector<band> slices;
  friend bool operator==(const rect_coverage&, const rect_coverage&) = default;
  friend auto operator<=>(const rect_coverage&, const rect_coverage&) = default;
};

// Bands from the greatest y down, each band's rectangles in increasing x.
flt_rects subtract_rects(const flt_rect& base, const flt_rects& covers);
slices subtract_rect(const flt_rect& cover, const slices& s);
slices split_slices(const slices& s, double y);
band cut_ribbon(const band& b, double y_min, double y_max, double x_min, double x_max);
slices merge_equal_slices(const slices& s);
flt_rects band_rects(const ribbon& r, double y, double y_next, flt_rects acc);

}  // namespace zelvar::flt_rect
