#pragma once
// Where the stuff placed besides the flow goes when a page or column is
// assembled: top floats above the flow, bottom floats and the footnote area
// below it. Free height is shared out evenly between the auto vertical
// margins of all top and bottom floats, so a single float with both margins
// auto ends up centred in the height the flow leaves.
//
// The sharing is plain arithmetic over heights in points; the page and
// column forms below turn the page state's packed stuff into the boxes that
// hold it. Sidenotes keep their order, keep off the margin that wide floats
// take where they can, and never run past the region's bottom when that can
// be avoided; a note that must overlap such a margin is still placed, and
// the final pass warns about it.
#include <optional>
#include <utility>
#include <vector>

#include "css/props/box.h"
#include "geom/real.h"
#include "image/images.h"
#include "pack/block/intervals.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::aside_notes {

using geom::real;

// The number of auto values among a float's margin-top and margin-bottom.
int auto_vertical_margins(const css::style::style& s);

// What the arrangement knows of a page or column before it shares free
// height: the extents of the top and bottom floats (full extents on a page,
// heights in a column), how many auto margins each group has, and the
// footnote area's height.
struct stuff_heights {
  real tops = 0, bottoms = 0;
  int top_auto_margins = 0, bottom_auto_margins = 0;
  real footnote_area = 0;
  friend bool operator==(const stuff_heights&, const stuff_heights&) = default;
};

// The share each auto margin gets, how far the top floats push the flow
// down, and how high the bottom floats stand above the footnote area.
struct float_offsets {
  real share = 0, top_offset = 0, bottom_part = 0;
  friend bool operator==(const float_offsets&, const float_offsets&) = default;
  friend auto operator<=>(const float_offsets&, const float_offsets&) = default;
};

// Shares what the floats and footnotes leave of the available height (the
// body area's height on a page, the column's height in a column) between
// the auto margins; none get nothing.
float_offsets auto_margin_share(double available, const stuff_heights& h);

// The left edge of a footnote separator of the given length: at the area's
// start, which is its right end in right-to-left text.
double footnote_separator_left(double area_left, double area_width, double length, css::box::direction direction);

// ---- Boxes ----

// The first arrangement of a page only measures; the final one also checks
// sidenotes against the margins wide floats take.
enum class pass : std::uint8_t { first, final };

// Float boxes laid out with their tops at the body's top, moved into a
// stack from the start offset down; auto vertical margins take the share.
std::vector<pack::box> stack_floats(const std::vector<pack::box>& boxes, double share, double start);
// One float box with its auto vertical margins set to the share, and the
// offset its border box moves down by when its stack has reached `offset`.
std::pair<pack::box, double> share_auto_margins(const pack::box& b, double share, double offset);

// The separator drawn at the top of a footnote area with a border-clip
// length: the area loses its top and bottom border colours, the separator
// keeps them over the clip length from the line's start.
struct footnote_area_boxes {
  pack::box area;
  std::optional<pack::box> separator;
};
footnote_area_boxes footnote_border_box(const pack::box& area, const css::style::style& region_style, double length);

// One side's sidenote region.
struct sidenote_side_input {
  style_ref region_style;
  prepack::element_origin area_origin;  // leftnotes_area or rightnotes_area
  packed_stuff::sidenotes notes;
  double top_offset = 0;        // how far the top floats push the body down
  double top_intrusion = 0;     // of the floats into this margin
  double bottom_intrusion = 0;  // with the footnote area
  double x1 = 0, x2 = 0;        // the region's horizontal extent
};
// The region's area box holding its placed notes (with its border box for
// a border-clip length), or nothing for a region without width or notes.
std::pair<std::vector<pack::box>, images::images> place_sidenotes(const page_info& pi, pass p,
                                                                   const sidenote_side_input& side,
                                                                   images::images cache);

// Placing notes given their lower bounds, natural tops and extents.
struct note {
  pack::box box;
  double natural_top = 0;
  double extent = 0;  // box height with its vertical margins
};
// The lowest top each note may take so that it and the notes after it fit
// above the content bottom, keeping off the reserved intervals (lowest
// first) while they can all be avoided.
std::vector<double> lower_bounds(const std::vector<note>& notes, const intervals::intervals& reserved,
                                 double content_top, double content_bottom);
// The tops of the notes stacked from the cursor down.
std::vector<double> stack_from_top(const std::vector<note>& notes, const std::vector<double>& bounds, double cursor);
// The same, fitting the notes around the reserved intervals.
std::vector<double> interleave_from_top(const std::vector<note>& notes, const std::vector<double>& bounds,
                                        const intervals::intervals& reserved, double cursor);
// Whether a placed note meets a reserved interval.
bool check_overlap(const std::vector<note>& notes, const std::vector<double>& tops,
                   const intervals::intervals& reserved);

// What the page form gives.
struct page_stuff_boxes {
  pack::box body;
  std::optional<pack::box> top_floats;
  std::optional<pack::box> bottom_floats;
  std::vector<pack::box> sidenotes;
  std::vector<pack::box> footnotes;  // the area, then its separator
};
std::pair<page_stuff_boxes, images::images> place_page_stuff(const std::vector<pack::box>& flow, const page_info& pi,
                                                            pass p, images::images cache);
// The column form: top floats area, the column boxes moved below it, bottom
// floats area, footnote area and its separator.
std::vector<pack::box> place_column_stuff(const std::vector<pack::box>& column, const page_info& pi,
                                          double column_top, double column_height);

// The height a column's floats and footnotes take from it.
double column_stuff_height(const page_info& pi);
// The height a page's floats and footnotes take with their regions' edges.
double page_stuff_full_height(const page_info& pi);

// The body box of a page whose flow made nothing.
pack::box empty_body_box();

}  // namespace zelvar::pack::aside_notes
