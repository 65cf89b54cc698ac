#pragma once
// Ellipses as four cubic quarter-curves from a fixed unit-circle table
// (handle length 0.552), and arcs in centre form: the arc that rounds a
// corner and the centre form of an SVG elliptical-arc command. The arc and
// path-command records are plain values that the SVG code turns into curves.
#include <compare>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/matrix.h"

namespace zelvar::ellipse {

using geom::real;
using matrix::point;

enum class ellipse_quadrant : unsigned char { top_right, top_left, bottom_left, bottom_right };

struct c_curve {
  point start, control_a, control_b, end;
  friend bool operator==(const c_curve&, const c_curve&) = default;
  friend auto operator<=>(const c_curve&, const c_curve&) = default;
};

// The 13 table points mapped by (rx, 0, 0, ry, cx, cy), in table order.
std::vector<point> ellipse_points(point centre, double rx, double ry);
c_curve make_ellipse(point centre, ellipse_quadrant q, double rx, double ry);

}  // namespace zelvar::ellipse

namespace zelvar::svg {

using geom::real;
using matrix::point;

// An elliptical arc in centre form; angles in radians on the unrotated
// ellipse. clockwise: the arc runs from arc_start towards increasing angles.
struct arc {
  point ellipse_center;
  real arc_rx, arc_ry, arc_rotate, arc_start, arc_end;
  bool clockwise = false;
  friend bool operator==(const arc&, const arc&) = default;
  friend auto operator<=>(const arc&, const arc&) = default;
};

struct size {
  real width, height;
  friend bool operator==(const size&, const size&) = default;
  friend auto operator<=>(const size&, const size&) = default;
};

namespace command_ops {
struct moveto {
  point to;
  friend bool operator==(const moveto&, const moveto&) = default;
  friend auto operator<=>(const moveto&, const moveto&) = default;
};
struct lineto {
  point to;
  friend bool operator==(const lineto&, const lineto&) = default;
  friend auto operator<=>(const lineto&, const lineto&) = default;
};
struct rect {
  point origin;
  svg::size size;
  friend bool operator==(const rect&, const rect&) = default;
  friend auto operator<=>(const rect&, const rect&) = default;
};
struct c_curveto {
  point control1, control2, c_end;
  friend bool operator==(const c_curveto&, const c_curveto&) = default;
  friend auto operator<=>(const c_curveto&, const c_curveto&) = default;
};
struct q_curveto {
  point q_start, q_control, q_end;
  friend bool operator==(const q_curveto&, const q_curveto&) = default;
  friend auto operator<=>(const q_curveto&, const q_curveto&) = default;
};
struct arc_to {
  svg::arc arc;
  friend bool operator==(const arc_to&, const arc_to&) = default;
  friend auto operator<=>(const arc_to&, const arc_to&) = default;
};
struct closepath {
  friend bool operator==(const closepath&, const closepath&) = default;
  friend auto operator<=>(const closepath&, const closepath&) = default;
};
}  // namespace command_ops

// An SVG path command.
using command = std::variant<command_ops::moveto, command_ops::lineto, command_ops::rect,
                             command_ops::c_curveto, command_ops::q_curveto, command_ops::arc_to,
                             command_ops::closepath>;

}  // namespace zelvar::svg

namespace zelvar::svg::arc_geometry {

// The arc of radius r inside the corner p0 -> p1 -> p2, touching both
// segments; absent for coincident or collinear points.
std::optional<arc> arc_to(point p0, point p1, point p2, double r);

// An elliptical-arc command from its endpoint form (flags as in SVG paths,
// rotation in radians) to a line or an arc in centre form, with a flag
// that is set when an intermediate value was degenerate. Equal end points
// give a line to the start; a radius that is 0, underflows when squared or is
// not finite gives a line to the end.
std::pair<command, bool> endpoint_to_centre(point start, point end, bool large_arc, bool sweep,
                                            double rx, double ry, double phi);

}  // namespace zelvar::svg::arc_geometry
