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

}  // namespace zelvar::pack::flex
