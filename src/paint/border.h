#pragma once
// CSS borders as drawings. A box's border is either drawn in one go (four
// sides of one solid, double, dashed or dotted style and one colour) or
// split into side records, which are painted one after another and joined
// at the corners: by a clip along the corner diagonals, by fitting dash
// patterns, by dots that shrink round a corner arc, and by merging adjacent
// sides of one colour into one shape.
//
// Geometry is in points with y upwards; every side runs clockwise (top left
// to right, right downwards, bottom right to left, left upwards) and its
// start and end are meant in that direction. Column rules and collapsed
// table borders reuse the side painter. Pure functions of immutable values.
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "css/props/box_borders.h"
#include "geom/ellipse.h"
#include "gir/gir.h"
#include "paint/draw.h"
#include "paint/paint_color.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::border {

using matrix::point;
using paint_color::paint_color;

enum class which_border : std::uint8_t { top_border, bottom_border, left_border, right_border };

// One edge of a side on one of the nested rectangles, in the side's
// direction: the arc coming from the previous side, the corner points, the
// arc going into the next side.
struct border_path {
  std::optional<ellipse::c_curve> start_arc;
  point start, end;
  std::optional<ellipse::c_curve> end_arc;
  friend bool operator==(const border_path&, const border_path&) = default;
};

struct bp_lineto {
  point to;
  friend bool operator==(const bp_lineto&, const bp_lineto&) = default;
};
// half: the curve counts half its length when a dash pattern is fitted,
// since the corner clip shows only about half of it.
struct bp_curveto {
  point control_a, control_b, end;
  bool half = false;
  friend bool operator==(const bp_curveto&, const bp_curveto&) = default;
};
using border_path_op = std::variant<bp_lineto, bp_curveto>;

struct rect_path {
  point rect_bl, rect_tr;
  friend bool operator==(const rect_path&, const rect_path&) = default;
};
// The outline of a side: out along the outer edge, back along the inner
// edge. The incoming list is stored forwards in reversed pieces (each inner
// arc as a backward curve, then a line to where it ends going forwards) and
// read back to front when the outline is closed.
struct closed_path {
  std::vector<border_path_op> outgoing, incoming;
  friend bool operator==(const closed_path&, const closed_path&) = default;
};
struct open_path {
  std::vector<border_path_op> ops;
  friend bool operator==(const open_path&, const open_path&) = default;
};
using draw_border_path = std::variant<rect_path, closed_path, open_path>;

enum class keep_split_arc : std::uint8_t { before, after };

// ---- Paths ----

draw_border_path edge_path(which_border w, const border_path& outer, const border_path& inner);
gir::subpath convert_border_path_to_subpath(const draw_border_path& p);
// The length a dash pattern is fitted to: 0 for closed shapes.
double border_path_length(const draw_border_path& p);
ellipse::c_curve split_arc_at_line(point p, point q, keep_split_arc keep, const ellipse::c_curve& arc);
border_path split_arcs_at_corners(point p, point q, point apex, const border_path& edge);
std::vector<gir::path_segment_op> path_ops_to_segments(const std::vector<border_path_op>& ops);

// ---- Sides ----

struct border_params {
  which_border which = which_border::top_border;
  point start, end;  // the middle line between the outer corners
  css::color::color color;
  paint_color pdf_color;
  css::box::line_style line_style = css::box::line_style::none;
  double thick = 0;
  border_path out, double1, mid, double2, in;
};

struct circle {
  point centre;
  double radius = 0;
  friend bool operator==(const circle&, const circle&) = default;
};
struct fill {
  friend bool operator==(const fill&, const fill&) = default;
};
struct stroke {
  draw::stroke_line_style style = draw::stroke_line_style::solid;
  double width = 0;
  friend bool operator==(const stroke&, const stroke&) = default;
};
using fill_or_stroke = std::variant<fill, stroke>;

struct draw_border_shape {
  paint_color shape_color;
  fill_or_stroke shape_fill_or_stroke;
  draw_border_path shape_path;
  std::vector<circle> shape_dots;
};
struct draw_border_info {
  css::box::line_style border_line_style = css::box::line_style::none;
  std::optional<gir::subpath> border_clip;  // even-odd
  draw_border_shape border_shape1;
  std::optional<draw_border_shape> border_shape2;
};

// start_joined / end_joined: the neighbour continues the middle-line arc at
// that end (only dotted sides look at them).
std::optional<draw_border_info> side_info(metadata::color_options opts, const border_params& r, bool start_joined,
                                          bool end_joined);
std::vector<draw_border_info> side_infos(metadata::color_options opts, const std::vector<border_params>& records);
gir::graphics_object draw_info(gir::conversion conv, const draw_border_info& info);
gir::graphics_object draw_shape(gir::conversion conv, const draw_border_shape& shape);
// Dots along the middle arc that shrink as the ring towards the outer arc
// narrows; none when the first would be smaller than 0.125.
std::optional<std::vector<circle>> corner_dots(const ellipse::c_curve& outer, const ellipse::c_curve& middle,
                                               double h);
std::optional<draw_border_shape> merge_shapes(const draw_border_shape& a, const draw_border_shape& b);

// ---- Boxes ----

struct widths {
  double top = 0, bottom = 0, left = 0, right = 0;
};
// A side's width where its style draws, 0 otherwise.
widths visible_widths(const css::box::borders& b);
// The outer, third, half, two-thirds and inner rectangles of a box.
std::array<draw::corners, 5> segment_rects(const css::box::borders& b, point top_left, double W, double H);
std::optional<paint_color> side_color(metadata::color_options opts, css::box::line_style style,
                                      const css::color::color& c, double width);
// The same as an optional, for the shaded colours.
std::optional<paint_color> maybe_pdf_color(metadata::color_options opts, const css::color::color& c);

gir::graphics_object paint_box_borders(metadata::color_options opts, gir::conversion conv,
                                       const css::box::borders& b, double x, double y, double W, double H);
// Whether any side has a style that draws; paint_box_borders draws nothing
// (the empty drawing) for borders that have none.
bool any_side_drawn(const css::box::borders& b);
std::vector<gir::graphics_object> paint_box_borders_onto(metadata::color_options opts, gir::conversion conv,
                                                         const css::box::borders& b, double x, double y, double W,
                                                         double H, std::vector<gir::graphics_object> rest);
// The records are taken: both callers make them for this call alone.
gir::graphics_object paint_sides(metadata::color_options opts, gir::conversion conv,
                                 std::vector<border_params> records);
gir::graphics_object paint_side(metadata::color_options opts, gir::conversion conv, which_border w, point start,
                                point end, const css::color::color& c, double width, css::box::line_style style,
                                const border_path& out, const border_path& double1, const border_path& mid,
                                const border_path& double2, const border_path& in);

}  // namespace zelvar::writepdf::border
