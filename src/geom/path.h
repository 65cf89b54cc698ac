#pragma once
// The path records of the drawing tree and the stroke settings that path
// boxes read. They sit with the geometry, below the PDF and drawing-tree
// libraries that use them, under the names those libraries give them.
#include <compare>
#include <cstdint>
#include <variant>
#include <vector>

#include "geom/matrix.h"

namespace zelvar::pdf::content {

// In this order, the first value the PDF default.
enum class stroke_linecap : std::uint8_t { butt, round, square };
enum class stroke_linejoin : std::uint8_t { miter, round, bevel };

}  // namespace zelvar::pdf::content

namespace zelvar::pdf {

// floor(x 10000 + 0.5) / 10000: the precision of coordinates in content
// streams.
double round_to_4_places(double x);

}  // namespace zelvar::pdf

namespace zelvar::gir {

using geom::real;
using matrix::point;

struct lineto {
  point to;
  friend bool operator==(const lineto&, const lineto&) = default;
  friend auto operator<=>(const lineto&, const lineto&) = default;
};
// A cubic from the current point.
struct curveto {
  point control1, control2, end;
  friend bool operator==(const curveto&, const curveto&) = default;
  friend auto operator<=>(const curveto&, const curveto&) = default;
};
using path_segment_op = std::variant<lineto, curveto>;

struct segments {
  std::vector<path_segment_op> ops;
  bool closepath = false;
  friend bool operator==(const segments&, const segments&) = default;
  friend auto operator<=>(const segments&, const segments&) = default;
};
// A subpath of length zero that still shows its square cap: drawn as a line
// 0.0005 long in x.
struct degenerate_square_cap {
  friend bool operator==(const degenerate_square_cap&, const degenerate_square_cap&) = default;
  friend auto operator<=>(const degenerate_square_cap&, const degenerate_square_cap&) = default;
};
using path_segments = std::variant<segments, degenerate_square_cap>;

struct moveto {
  point start;
  path_segments segs;
  friend bool operator==(const moveto&, const moveto&) = default;
  friend auto operator<=>(const moveto&, const moveto&) = default;
};
// A closed rectangle ("re"); width and height may be negative.
struct rect {
  point rect_xy;
  real rect_width, rect_height;
  friend bool operator==(const rect&, const rect&) = default;
  friend auto operator<=>(const rect&, const rect&) = default;
};
using subpath = std::variant<moveto, rect>;

}  // namespace zelvar::gir
