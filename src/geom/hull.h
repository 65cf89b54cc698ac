#pragma once
// A tight rotated rectangle around a point set: the convex hull by the
// monotone chain, then one rectangle flush with each hull edge, the best
// judged by its own area and by the area of its axis-aligned box after the
// caller's transform.
#include <compare>
#include <optional>
#include <variant>
#include <vector>

#include "geom/matrix.h"

namespace zelvar::convex_hull {

// Counter-clockwise in a y-up plane from the point with the least x (then
// least y); collinear and duplicate points dropped. Absent for fewer than 3
// points. Points with a coordinate that is not finite take no part.
std::optional<std::vector<matrix::point>> convex_hull(const std::vector<matrix::point>& points);

}  // namespace zelvar::convex_hull

namespace zelvar::min_bounding_box {

using geom::real;
using matrix::point;

// Axis-aligned in the frame rotated by bbox_angle; rotate(-bbox_angle) maps
// it back.
struct bounding_box {
  point bbox_bl, bbox_tr;
  real bbox_angle;
  friend bool operator==(const bounding_box&, const bounding_box&) = default;
  friend auto operator<=>(const bounding_box&, const bounding_box&) = default;
};

struct none_so_far {
  friend bool operator==(const none_so_far&, const none_so_far&) = default;
  friend auto operator<=>(const none_so_far&, const none_so_far&) = default;
};
struct best_so_far {
  bounding_box best_box;
  real best_area, best_aa_area;
  friend bool operator==(const best_so_far&, const best_so_far&) = default;
  friend auto operator<=>(const best_so_far&, const best_so_far&) = default;
};
using min_so_far = std::variant<none_so_far, best_so_far>;

// An empty hull is a broken invariant ("convex hull is empty").
bounding_box min_bounding_box(const matrix::matrix& m, const std::vector<point>& hull);
min_so_far consider_edge(const matrix::matrix& m, const std::vector<point>& hull, point p, point q,
                         const min_so_far& best);

}  // namespace zelvar::min_bounding_box
