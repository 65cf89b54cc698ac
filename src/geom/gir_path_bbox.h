#pragma once
// The device boxes of one subpath: the geometry (what a fill covers) and the
// stroke outline (what a stroke with the current width, caps, joins and miter
// limit covers). Built from characteristic points: curve extrema found
// analytically, the outer corners of joins and caps, and the transformed
// square around the pen at round caps, dots and curve extrema. User-space
// points count as one when they agree after rounding to four decimals, the
// precision of the PDF writer.
#include <compare>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bezier.h"
#include "geom/gir_bbox.h"
#include "geom/path.h"

namespace zelvar::gir_path_bbox {

using geom::real;
using gir_bbox::bbox;
using matrix::point;

struct path_bbox_gs {
  matrix::matrix ctm;
  real line_width = 1;
  pdf::content::stroke_linecap line_cap = pdf::content::stroke_linecap::butt;
  pdf::content::stroke_linejoin line_join = pdf::content::stroke_linejoin::miter;
  real miter_limit = 10;
  friend bool operator==(const path_bbox_gs&, const path_bbox_gs&) = default;
  friend auto operator<=>(const path_bbox_gs&, const path_bbox_gs&) = default;
};

// The first two and the last two distinct points of the current subpath.
namespace state {
struct first {
  point p0;
  friend bool operator==(const first&, const first&) = default;
  friend auto operator<=>(const first&, const first&) = default;
};
struct second {
  point p0, p1;
  friend bool operator==(const second&, const second&) = default;
  friend auto operator<=>(const second&, const second&) = default;
};
struct third {
  point p0, p1, p2;
  friend bool operator==(const third&, const third&) = default;
  friend auto operator<=>(const third&, const third&) = default;
};
struct fourth_plus {
  point p0, p1, q1, q2;
  friend bool operator==(const fourth_plus&, const fourth_plus&) = default;
  friend auto operator<=>(const fourth_plus&, const fourth_plus&) = default;
};
}  // namespace state
using subpath_state = std::variant<state::first, state::second, state::third, state::fourth_plus>;

struct boxes {
  bbox geometry, stroke;
  friend bool operator==(const boxes&, const boxes&) = default;
  friend auto operator<=>(const boxes&, const boxes&) = default;
};

// (geometry box, stroke box); without stroke both are the geometry box.
// Absent when a coordinate of either box is not finite (a non-finite point
// or transform, or an overflow): such a subpath has no box at all.
std::optional<boxes> subpath_bbox(const path_bbox_gs& gs, bool stroke, const gir::subpath& s);

bool same_point(point p, point q);
subpath_state push_point(point p, const subpath_state& s);
std::pair<subpath_state, boxes> add_segment(const path_bbox_gs& gs, bool stroke,
                                            const gir::path_segment_op& op, const subpath_state& s,
                                            const boxes& b);
bbox add_join(const path_bbox_gs& gs, point a, point b, point c, const bbox& stroke_box);
bbox add_cap(const path_bbox_gs& gs, point e, point q, bool square, const bbox& stroke_box);
bbox add_pen_square(const path_bbox_gs& gs, point p, const bbox& box);
boxes add_curve_extrema(const path_bbox_gs& gs, bool stroke, const bezier::bezier_coeffs& curve,
                        const std::vector<double>& params, const boxes& b);

}  // namespace zelvar::gir_path_bbox

namespace zelvar::line_intersection {

struct crossing {
  bool within = false;  // on both segments
  matrix::point at;
};
// The meeting point of the lines a1 a2 and b1 b2; absent when parallel.
std::optional<crossing> intersect_lines(matrix::point a1, matrix::point a2, matrix::point b1,
                                        matrix::point b2);

}  // namespace zelvar::line_intersection
