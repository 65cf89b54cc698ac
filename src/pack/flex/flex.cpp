/*
 * Computes the order, intrinsic contributions, free space and spacing of flex items from records
 * its callers have already filled in. Nothing is kept between calls. `item_flex_fraction` builds
 * on `item_contribution`, which ends in `clamp_main_size`; `justify_spacing` takes free space of
 * the kind `free_main_space` returns. Sorting leaves `ii_index` untouched, so the per-item arrays
 * must stay in document order.
 */
#include "pack/flex/flex.h"

#include <algorithm>

namespace zelvar::pack::flex {

namespace box = css::box;

double clamp_main_size(const frag_info& f, double size) {
  // Capped first, so that the minimum wins a conflict: size 40 with maximum 30 and minimum 50
  // gives 50.
  const double capped = f.fi_max_main_size ? std::min(*f.fi_max_main_size, size) : size;
  return std::max(f.fi_min_main_size, capped);
}

bool main_axis_reversed(const css::style::style& s) {
  const bool rtl = css::style::direction(s) == box::direction::rtl;
  switch (css::style::flex_direction(s)) {
    case box::flex_direction::flex_column_reverse: return true;
    case box::flex_direction::flex_column: return false;
    case box::flex_direction::flex_row: return rtl;
    case box::flex_direction::flex_row_reverse: return !rtl;
  }
  return false;
}

item_infos visual_item_order(const css::style::style& container, item_infos items) {
  std::stable_sort(items.begin(), items.end(), [](const item_info& a, const item_info& b) {
    return css::style::order(*a.ii_orig_block.block_style) < css::style::order(*b.ii_orig_block.block_style);
  });
  // Reversing after the sort also flips items of equal `order`: A, B, C with orders 1, 0, 0 sort
  // to B, C, A and end as A, C, B.
  if (main_axis_reversed(container)) std::reverse(items.begin(), items.end());
  return items;
}

double grow_factor(const item_info& i) { return css::style::flex_grow(*i.ii_orig_block.block_style).value; }
double shrink_factor(const item_info& i) { return css::style::flex_shrink(*i.ii_orig_block.block_style).value; }

double item_contribution(const item_info& i, std::optional<double> floor, const frag_info& f, double s, double b) {
  if (floor) s = std::max(s, *floor);
  // The floor is already in `s`, so an item that cannot grow drops back to its base even from a
  // floor above it. Only the final clamp can still move it off the base.
  if (s > b && !(grow_factor(i) > 0)) s = b;
  if (s < b && !(shrink_factor(i) > 0)) s = b;
  return clamp_main_size(f, s);
}

flex_fraction item_flex_fraction(const item_info& i, std::optional<double> floor, const frag_info& f, double s,
                                 double b) {
  const double d = item_contribution(i, floor, f, s, b) - b;
  if (d < 0) {
    // Shrinking is weighted by the base: base 200, shrink 0.5 and contribution 150 give factor 200
    // and fraction -0.25.
    const double factor = std::max(1.0, shrink_factor(i)) * b;
    // A zero base cannot shrink: its fraction stays 0 rather than dividing by it.
    return {factor == 0 ? 0 : d / factor, factor};
  }
  if (d > 0) {
    const double factor = std::max(1.0, grow_factor(i));
    return {d / factor, factor};
  }
  return {0, 1};
}

double free_main_space(const item_infos& items, const std::vector<frag_info>& frags,
                       const std::vector<double>& main_sizes, double container_main) {
  double free = container_main;
  for (const auto& i : items) {
    const auto k = std::size_t(i.ii_index);
    free -= main_sizes.at(k) + frags.at(k).fi_main_edges.edges_mbp;
  }
  return free;
}

box::justify_content resolve_justify_content(box::justify_content v, std::size_t n, double free) {
  // With `n` below 2, the divisor `n - 1` in `justify_spacing` would be zero or wrap around.
  if (v == box::justify_content::space_between && (free < 0 || n < 2)) return box::justify_content::flex_start;
  if (v == box::justify_content::space_around && (free < 0 || n == 0)) return box::justify_content::center;
  return v;
}

// Negative free space goes through the same table: a centred line that
// overflows does so equally on both sides.
spacing justify_spacing(box::justify_content v, std::size_t n, double f) {
  switch (resolve_justify_content(v, n, f)) {
    case box::justify_content::flex_start: return {0, 0, f};
    case box::justify_content::flex_end: return {f, 0, 0};
    case box::justify_content::center: return {f / 2, 0, f / 2};
    case box::justify_content::space_between: return {0, f / double(n - 1), 0};
    // Leading, trailing and the `n - 1` gaps add up to `f`: 60 over three items gives 10, 20, 10.
    case box::justify_content::space_around: return {f / (2 * double(n)), f / double(n), f / (2 * double(n))};
  }
  return {};
}

}  // namespace zelvar::pack::flex
