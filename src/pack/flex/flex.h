#pragma once
// The per-item records every flex container shares. An item's info is made
// once per container (its min- and max-content measures are the costly
// part); its fragment info once per page or column, since its percentages
// resolve against that fragment. Per-item values of a fragment live in
// arrays indexed by `ii_index`, never looked up by search.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <optional>
#include <vector>

#include "css/style/style.h"
#include "pack/block/resolve.h"
#include "pack/block/static_pos.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"

namespace zelvar::pack::flex {

struct item_info {
  std::int64_t ii_index = 0;  // position among the items in document order
  prepack::block ii_orig_block;
  resolve::edges ii_cross_edges;
  double ii_min_content = 0;  // inner sizes on the main axis
  double ii_max_content = 0;
};
using item_infos = std::vector<item_info>;

struct frag_info {
  resolve::edges fi_main_edges;
  double fi_min_main_size = 0;             // never negative
  std::optional<double> fi_max_main_size;  // none for `none` or unresolvable
};

// The size between the item's limits; the minimum wins over the maximum.
double clamp_main_size(const frag_info& f, double size);

// Items are placed from the other end for column-reverse, for row in
// right-to-left and for row-reverse in left-to-right containers.
bool main_axis_reversed(const css::style::style& container);

// Stable by `order`, then reversed whole when the main axis runs reversed.
item_infos visual_item_order(const css::style::style& container, item_infos items);

// `flex-grow` and `flex-shrink` of an item's block.
double grow_factor(const item_info& i);
double shrink_factor(const item_info& i);

// An item's share of a container's intrinsic size: the desired size S
// (raised to the floor when there is one) kept at the base B where the
// item cannot grow or shrink towards S, then clamped. The fraction is
// (S - B) over the factor that turns it back into a size.
double item_contribution(const item_info& i, std::optional<double> floor, const frag_info& f, double desired,
                         double base);
struct flex_fraction {
  double fraction = 0, factor = 1;
};
flex_fraction item_flex_fraction(const item_info& i, std::optional<double> floor, const frag_info& f, double desired,
                                 double base);

// The container's inner main size less every item's main size and main
// edges; negative means overflow.
double free_main_space(const item_infos& items, const std::vector<frag_info>& frags,
                       const std::vector<double>& main_sizes, double container_main);

// `justify-content` without auto margins: space-between falls back to
// flex-start, space-around to center, where they cannot spread.
struct spacing {
  double leading = 0, between = 0, trailing = 0;
  friend bool operator==(const spacing&, const spacing&) = default;
};
css::box::justify_content resolve_justify_content(css::box::justify_content v, std::size_t count, double free);
spacing justify_spacing(css::box::justify_content v, std::size_t count, double free);

// ---- Items ----

using resolve::physical_axis;

// The in-flow children become items; absolutely and fixed positioned ones
// are set aside; floats and children moved elsewhere take no part.
struct flex_children {
  std::vector<prepack::block> items;
  std::vector<prepack::block> abspos;
};
flex_children split_flex_children(const std::vector<prepack::block>& children);

// While one is alive on the thread, items' measured heights are reused
// (by content and width); the last one to end forgets them.
class measure_scope {
 public:
  measure_scope();
  ~measure_scope();
  measure_scope(const measure_scope&) = delete;
  measure_scope& operator=(const measure_scope&) = delete;
};

// The item's record: its cross edges and its content sizes on the main
// axis. Container sizes are optional (indefinite).
std::pair<item_info, page_info> make_item_info(physical_axis main, std::optional<double> container_width,
                                               std::optional<double> container_height,
                                               std::optional<double> container_max_height, std::int64_t index,
                                               const prepack::block& b, const page_info& pi);

// Width over height of replaced content: an image after its orientation
// (1 when a side is 0); none for every other block.
std::optional<double> intrinsic_ratio(const prepack::block& b);
double transfer_through_ratio(physical_axis a, double size, double ratio);
bool is_scroll_container_item(const prepack::block& b);

std::optional<double> flex_base_size(physical_axis main, std::optional<double> main_base,
                                     std::optional<double> cross_base, const item_info& i, const frag_info& f);
double min_main_size(physical_axis main, const prepack::block& b, const resolve::edges& main_edges,
                     const resolve::edges& cross_edges, std::optional<double> main_base,
                     std::optional<double> cross_base, double min_content);
frag_info make_frag_info(physical_axis main, bool right_page, std::optional<double> edges_base,
                         std::optional<double> main_base, std::optional<double> cross_base, const item_info& i);
// Each item's flex base size, or its max-content size without one, at its
// `ii_index`.
std::vector<double> flex_base_sizes(physical_axis main, std::optional<double> main_base,
                                    std::optional<double> cross_base, const item_infos& items,
                                    const std::vector<frag_info>& frags);

// The size within the item's size properties on `a`: lowered to the
// maximum, then raised to the minimum.
double clamp_by_size_properties(physical_axis a, const css::style::style& s, const resolve::edges& e,
                                std::optional<double> base, double size);

bool cross_margins_not_auto(physical_axis cross, bool right_page, const css::style::style& s);
bool item_is_stretched(physical_axis cross, bool right_page, const css::style::style& s);
bool item_has_baseline_alignment(physical_axis cross, bool right_page, const css::style::style& s);
std::int64_t count_auto_margins(physical_axis a, bool right_page, const item_infos& items);

// A line's main-axis alignment: auto margins take positive free space
// first; otherwise `justify-content`, the start and end swapped when the
// main axis runs reversed.
struct distribution {
  double leading = 0, between = 0, trailing = 0, auto_margin = 0;
  friend bool operator==(const distribution&, const distribution&) = default;
};
distribution distribute_main_space(physical_axis main, bool right_page, const css::style::style& container,
                                   const item_infos& items, double free);

// Where an absolutely positioned child of a flex container would stand as
// its only item, within the content box's edges.
static_pos::static_pos flex_static_pos(const css::style::style& container, const css::style::style& child,
                                       double left, double right, double top, double bottom);
// In the fragment where the container starts, every set-aside child's
// static position is recorded, the last child first.
page_info add_abspos_static_positions(const prepack::element_type& container_type, const css::style::style& container,
                                      const std::vector<prepack::block>& abspos, double left, double right,
                                      double top, double bottom, const page_info& pi);

}  // namespace zelvar::pack::flex
