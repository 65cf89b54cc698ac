#pragma once
// The widths of the three margin boxes of a page's top or bottom row. A
// centre box stays centred on the row, so its two neighbours always get the
// same width; without a centre box the two corner boxes share the row.
//
// Widths are outer widths (margins, borders and paddings included) and are
// deliberately not clamped: a fixed centre box wider than the row leaves
// negative side widths, and fixed side boxes wider than the row overlap, so
// that what the author asked for is what gets drawn.
#include <optional>
#include <variant>

#include "css/props/page_region.h"
#include "geom/real.h"
#include "pack/paginator/page_state.h"
#include "pack/paginator/shared.h"

namespace zelvar::prepack {
struct block;
}

namespace zelvar::pack::static_ {

using geom::real;

// The horizontal need of a margin box's content: a resolved width, or the
// min-content and max-content widths of an auto-width box.
struct fixed_width {
  real w = 0;
  ZELVAR_PACK_ORDER(fixed_width)
};
struct min_max_width {
  real min = 0, max = 0;
  ZELVAR_PACK_ORDER(min_max_width)
};
using margin_box_width = std::variant<fixed_width, min_max_width>;

// A box's need with its horizontal extra: both borders, paddings and
// margins.
struct width_info {
  margin_box_width width;
  real extra = 0;
  ZELVAR_PACK_ORDER(width_info)
};

// The width information of one margin box within a row of width avail;
// none for an auto-width box without content, which takes no room.
// Measuring the content of an auto-width box needs block layout, which is
// not built yet: such a box raises a program error saying so.
std::optional<width_info> margin_box_width_info(const page_info& pi, const css::style::style& style,
                                                const std::optional<shared<prepack::block>>& content, double avail);

// One box of a row: its style and its optional content.
struct row_box {
  style_ref style;
  std::optional<shared<prepack::block>> content;  // none: the box has no content
};

// The outer widths of a row's left, centre and right boxes.
struct lcr_widths {
  real left = 0, centre = 0, right = 0;
  ZELVAR_PACK_ORDER(lcr_widths)
};

// The row from the three boxes' width information (none for an absent box).
lcr_widths lcr_width_of_infos(const std::optional<width_info>& left, const std::optional<width_info>& centre,
                              const std::optional<width_info>& right, double avail);

// The row from the three boxes' styles and contents.
lcr_widths cal_lcr_width(const page_info& pi, const row_box& left, const row_box& centre, const row_box& right,
                         double avail);

// ---- Areas of margin boxes ----

// The area of a margin-box region between the outer area (the trim box)
// and the inner area (the margin area). A row's three boxes get the whole
// row here; place_row splits it. Regions that are no margin box raise a
// program error.
areas::area region_area(css::page::region r, const areas::area& outer, const areas::area& inner);

struct row_areas {
  areas::area left, centre, right;
};
// Splits a row by its widths: the side boxes at the row's ends, a centre box
// with a width centred on the row, one without a width in the gap between
// the side boxes.
row_areas place_row(const areas::area& row, const lcr_widths& w);

struct column_areas {
  areas::area top, middle, bottom;
};
// Shares a side column's height between its boxes by the heights they
// measured (none for an absent box): a middle box keeps the centre with
// equal shares above and below it, two end boxes share in proportion to
// their heights, and in every other case each box keeps the whole column.
column_areas share_side_column(const areas::area& side, std::optional<double> top, std::optional<double> middle,
                               std::optional<double> bottom);

}  // namespace zelvar::pack::static_
