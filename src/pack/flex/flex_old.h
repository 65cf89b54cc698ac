#pragma once
// Wrapping column flex containers, the older model. Sizing runs when the
// width rules prepare the container: the items are broken into columns of
// items (lines) up to the container's height, flexible heights are
// resolved per line and every item is laid out once, in the page's body
// area, to measure it; the container's used height is fixed then. Placing
// moves the measured boxes to their places (laying out again only items
// stretched across their line) and never splits the container: it is
// placed whole, or not at all in this fragmentainer. Placed whole where it
// does not fit, it leaves out the items that would start below the foot.
//
// Measuring packs items with the page's max-page-area flag set, so an
// item taller than the body area is placed overflowing rather than
// stopping the job; one whose own edges are deeper than the body area is
// measured below them.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>
#include <vector>

#include "pack/block/block.h"
#include "pack/block/static_pos.h"
#include "prepack/flex_old.h"

namespace zelvar::pack::flex_old {

struct item0 {
  prepack::block item0_block;
  std::int64_t item0_src_order = 0;
  used_style::used_style_ptr item0_used_style;
  page_info item0_page_info;
};

struct flex_cross_item {
  item0 flex_cross_item0;
  pack::box flex_cross_item_box;  // as measured, at the body area's top left
  std::optional<double> flex_cross_item_baseline;
  std::vector<abs_block> flex_cross_item_abs_blocks;  // collected while measuring, in order
  // Containers in the measured box left out items below the paper that
  // only placing this box may report.
  bool flex_cross_item_dropped = false;
};

struct flex_cross_line {
  double flex_cross_line_main_size = 0;   // the items' outer heights
  double flex_cross_line_cross_size = 0;  // the line's width
  double flex_cross_line_baseline = 0;    // from the line's cross-start edge
  std::vector<flex_cross_item> flex_cross_line_items;
};

struct flex_cross {
  double flex_cross_avail_width = 0;
  std::optional<double> flex_cross_avail_height;
  double flex_cross_used_height = 0;  // the container's, as sizing fixed it
  areas::area flex_cross_base_area;
  std::vector<flex_cross_line> flex_cross_lines;
  page_info flex_cross_page_info;
  std::vector<prepack::block> flex_cross_abspos;
  // Whether measuring in the body area left some item's content over: it
  // is not placed, as the container is never split.
  bool flex_cross_left_out = false;
  friend std::weak_ordering operator<=>(const flex_cross& a, const flex_cross& b);
  friend bool operator==(const flex_cross& a, const flex_cross& b) { return (a <=> b) == 0; }
};

// The sizing: the container's used style (horizontal margins, width and
// height settled) and its measured lines. A container already measured
// comes back as it is, with the used style's width and height taken from
// its lines.
//
// A container whose items do not fit one page but that is sure to hold a
// single line (its height comes from its content alone) would lose what
// does not fit; where the single-line column model places such a line as
// this one does, sizing stops with `single_line` set and nothing else, and
// the caller lays the container out in that model, which splits it.
struct sized {
  used_style::used_style_ptr used;
  prepack::opaque<computed_flex> flex;
  page_info pi;
  bool single_line = false;
};
sized compute_flex(const css::style::style& container, std::optional<double> containing_height,
                   const used_style::used_style_ptr& used, const prepack::opaque<computed_flex>& flex,
                   double containing_width, const page_info& pi);

// The container's widths (all three the same): its lines' widths plus
// `extra`.
double flex_intrinsic_sizes(const css::style::style& container, const computed_flex& flex, double extra);

// Places the measured container whole in `a`, or nothing when it does not
// fit and the page already holds content.
block::packed<block::bcontent_res> pack_flex(const css::style::style& container,
                                             const used_style::used_style& container_used, const page_info& pi,
                                             const areas::areas& a, const computed_flex& flex);

}  // namespace zelvar::pack::flex_old
