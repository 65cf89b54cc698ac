#pragma once
// Small drawing builders the painters share: strokes in the solid, dashed
// and dotted styles with their patterns fitted to a length, a stroke whose
// dashes are as long as the line is wide, circles, rectangles with
// elliptical corners (radii resolved, scaled down where they overlap and
// grown by a shadow's spread), and lengthening the end of an open subpath.
//
// Pure functions; every division is guarded by a test of its divisor, so
// zero, negative or non-finite sizes give plain results rather than NaNs.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "css/props/box_borders.h"
#include "geom/ellipse.h"
#include "gir/gir.h"

namespace zelvar::writepdf::draw {

using matrix::point;

enum class stroke_line_style : std::uint8_t { solid, dashed, dotted };

// Four corner points of a rectangle, y upwards.
struct corners {
  point tl, tr, br, bl;
  friend bool operator==(const corners&, const corners&) = default;
};

// The stroke of the subpaths in the style, its pattern fitted to the length
// L and shifted by offset, the dash reset afterwards.
gir::graphics_object stroke_styled(stroke_line_style style, const std::vector<gir::subpath>& subpaths, double w,
                                   double L, double offset);
// The children of stroke_styled's compound, appended to `out`: a drawing
// that sets its colour first and then strokes is one compound of both
// rather than two joined. The constant settings among them are nodes
// shared by every stroke.
void append_stroke_styled(stroke_line_style style, std::vector<gir::subpath> subpaths, double w, double L,
                          double offset, std::vector<gir::graphics_object>& out);
// The gap that makes a pattern of dash and gap start and end with a dash
// over L.
double fit_gap(double L, double dash, double gap);
// Dashes and gaps both w long.
gir::graphics_object dash_equal_stroke(const gir::subpath& s, double w);
gir::subpath make_circle_subpath(point centre, double r);

// A corner's (horizontal, vertical) radius against the box size, grown by
// a shadow's spread.
std::pair<double, double> corner_radii(const css::box::radius& r, double W, double H, double spread);
// The arcs at TL, TR, BR, BL of the outer box's corners reduced to the
// inner rectangle; an arc exists where both reduced radii are positive.
std::array<std::optional<ellipse::c_curve>, 4> corner_arcs(const css::box::borders& b, const corners& outer,
                                                           double W, double H, double spread, const corners& inner);
// The inner rectangle with the outer box's rounded corners; a plain "re"
// when no corner has an arc.
gir::subpath rounded_rect(const css::box::borders& b, const corners& outer, double W, double H, double spread,
                          const corners& inner);
// An open subpath with its last segment lengthened by d.
gir::subpath extend_subpath_end(const gir::subpath& s, double d);

}  // namespace zelvar::writepdf::draw
