#pragma once
// The widths of the three margin boxes of a page's top or bottom row. A
// centre box stays centred on the row, so its two neighbours always get the
// same width; without a centre box the two corner boxes share the row.
//
// Widths are outer widths (margins, borders and paddings included) and are
// deliberately not clamped: a fixed centre box wider than the row leaves
// negative side widths, and fixed side boxes wider than the row overlap, so
// that what the author asked for is what gets drawn.
#include <cstdint>
#include <optional>
#include <variant>

#include <utility>
#include <vector>

#include "css/page/page.h"
#include "image/images.h"
#include "css/props/page_region.h"
#include "geom/real.h"
#include "pack/paginator/page_state.h"
#include "pack/paginator/page_step.h"
#include "pack/paginator/shared.h"
#include "prepack/bg.h"
#include "prepack/running_values.h"
#include "prepack/used_style.h"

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
// An auto-width box's content is measured by block layout in avail less
// the box's extra.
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

// ---- Packing margin boxes ----

// Which edge a row lies on.
enum class static_type : std::uint8_t { top, bottom };

// One margin box before packing: its style, backgrounds, area and content
// (none: the region makes no margin box). The content is held by handle:
// a page makes seventeen of these and copies its rows, and the row widths
// read the content through the same handle.
struct staticbox {
  style_ref staticbox_style;
  prepack::bgs staticbox_bg;
  areas::area staticbox_area;
  css::page::region staticbox_region = css::page::region::top_center;
  std::optional<shared<prepack::block>> staticbox_content;
};

// The laid-out content of a margin box: the box, the content area's top and
// bottom, the baseline pair that baseline alignment uses (first baseline,
// and the depth below it), and the box's height with its vertical margins.
struct packed_static_content {
  pack::box box;
  real content_top = 0, content_bottom = 0;
  std::optional<std::pair<real, real>> baseline;
  real height = 0;
};

// A margin box packed but not yet aligned.
struct packed_staticbox {
  css::page::region region = css::page::region::top_center;
  std::optional<packed_static_content> content;
  style_ref style;
  used_style::used_style_ptr used;
  prepack::bgs bg;
  zelvar::util::pos pos;    // border box
  zelvar::util::size size;  // border box
};

// A finished margin box, in the paper frame.
struct margin_box {
  std::optional<pack::box> margin_content;
  style_ref margin_box_style;
  held<used_style::used_style> margin_box_used_style;
  prepack::bgs margin_box_bg;
  zelvar::util::pos margin_pos;
  zelvar::util::size margin_size;
  areas::area margin_bleed_box;
  css::page::region margin_region = css::page::region::top_center;
};

// One margin box laid out in its area; none for a box without content. A
// box whose content packs nothing is still made, empty.
std::pair<std::optional<packed_staticbox>, page_info> pack_staticbox(const page_info& pi, const staticbox& b);

// Packing plain text remembers its boxes on the thread that packed them;
// the entries hold a pass's documents and borrow its fonts and services. A
// pool thread goes on to other jobs, so whatever drives a pass (or packs
// margin boxes again after it) holds one of these for its whole length: the
// entries go when it starts and when it ends, by return or by an abort.
void forget_packed_texts();
struct packed_texts_scope {
  packed_texts_scope() { forget_packed_texts(); }
  ~packed_texts_scope() { forget_packed_texts(); }
  packed_texts_scope(const packed_texts_scope&) = delete;
  packed_texts_scope& operator=(const packed_texts_scope&) = delete;
};

// How many column identities the pass has handed out by this state: a
// packing that moved it cannot be taken as packing again would.
std::int64_t column_ids_taken(const page_info& pi);

// A top or bottom row: its boxes packed, those aligned on the baseline
// sharing one baseline (on a top row the deepest content's, on a bottom row
// the lowest baseline).
std::pair<std::vector<margin_box>, page_info> pack_hori_staticboxes(const areas::area& bleed_box, const page_info& pi,
                                                                     static_type type,
                                                                     const std::vector<staticbox>& row);

// A side column: its boxes measured, the side's height shared by what they
// measured, then packed again in their shares and aligned.
std::pair<std::vector<margin_box>, page_info> pack_verti_staticboxes(const areas::area& bleed_box,
                                                                      const page_info& pi, const staticbox& top,
                                                                      const staticbox& middle,
                                                                      const staticbox& bottom);

// Boxes packed and aligned each on its own (the overlay).
std::pair<std::vector<margin_box>, page_info> pack_staticbox_list(const areas::area& bleed_box, const page_info& pi,
                                                                   const std::vector<staticbox>& list);

// ---- The page's margin boxes before packing ----

// A top or bottom row: top-left corner, left, centre, right, top-right
// corner (or the bottom ones), each in its area.
struct hori_staticboxes {
  static_type type = static_type::top;
  std::vector<staticbox> static_boxes;
};
// A side column: each box starts with the whole side.
struct verti_staticboxes {
  staticbox top, middle, bottom;
};
struct static_stuff {
  std::vector<staticbox> overlay;  // one box
  hori_staticboxes top_row, bottom_row;
  verti_staticboxes left_column, right_column;
};

struct static_stuff_result {
  static_stuff stuff;
  page_info pi;
  prev_page_values prev;
  images::images cache;
};

// Every margin box of a page with its area, backgrounds and content, from
// the page style, the page's counter and string values so far, the outer
// area (the trim box) and the inner one (the margin area). Contents are
// evaluated in a fixed order (overlay, corners, top row, bottom row, left
// column, right column), which decides which box takes a static flow's
// block first: the page state and the carried flows pass from each box to
// the next. A page state without its log, loader, fonts or document table
// raises a program error. Making the margin boxes again for new page totals
// reuses its result when the inputs `margin_contents` records are equal: an
// input it starts to read must join that comparison.
static_stuff_result make_static_stuff(const css::page::page_style& ps, const page_info& pi,
                                      const prev_page_values& prev, const prepack::page_cvalues& curr_cvalues,
                                      const prepack::page_tvalues& curr_tvalues, const areas::area& outer,
                                      const areas::area& inner, images::images cache);

// Whether making the page's margin boxes can read or fill the image cache:
// a box with an image or gradient among its backgrounds, a fall-back, or an
// image among its content's items. Without one, make_static_stuff hands the
// cache back as it was given, and what it makes does not depend on it.
bool margin_boxes_read_images(const css::page::page_style& ps);

// The page's margin boxes, packed in the order they are drawn, as the
// packed page keeps them, one stage at a time, each from the state the one
// before left: stage 0 is the top row, then the bottom row, the left
// column, the right column and the overlay.
constexpr int static_stages = 5;
std::pair<std::vector<pack::margin_box>, page_info> pack_static_stage(const areas::area& bleed_box,
                                                                       const page_info& pi, const static_stuff& stuff,
                                                                       int stage);

// A finished margin box as the packed page keeps it; its content and
// backgrounds are moved there.
pack::margin_box packed_margin_box(margin_box&& m);

// Whether a top row box has content, which decides the gap at the body's
// top.
bool top_boxes_have_content(const css::page::page_style& ps);

}  // namespace zelvar::pack::static_
