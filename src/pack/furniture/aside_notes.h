#pragma once
// Where the stuff placed besides the flow goes when a page or column is
// assembled: top floats above the flow, bottom floats and the footnote area
// below it. Free height is shared out evenly between the auto vertical
// margins of all top and bottom floats, so a single float with both margins
// auto ends up centred in the height the flow leaves.
//
// Pure arithmetic over heights in points; the boxes themselves are moved by
// the caller.
#include "css/props/box.h"
#include "geom/real.h"

namespace zelvar::css::style {
struct style;
}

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

}  // namespace zelvar::pack::aside_notes
