/*
 * Shifts a position by a box's offsets, settling each axis on its own; an offset that resolves to
 * no value, such as `auto`, leaves the choice to the opposite side, and two absent ones mean no
 * shift.
 */
#include "pack/block/relative.h"

#include "pack/block/box_rules.h"
#include "pack/block/resolve.h"

namespace zelvar::pack::relative {
namespace {

std::optional<double> offset(const css::box::position_offset& o, double base) {
  return resolve::resolve_signed_value(o, base);
}

}  // namespace

std::pair<double, double> relative_offset(std::optional<double> containing_height, css::box::direction direction,
                                          const css::style::style& s, bool right_page, double containing_width,
                                          double x, double y) {
  const double hb = containing_height.value_or(0);
  double dy = 0;
  if (const auto top = offset(css::style::top(s), hb)) dy = -*top;
  else if (const auto bottom = offset(css::style::bottom(s), hb)) dy = *bottom;
  const auto left = offset(box_rules::left_offset_spec(s, right_page), containing_width);
  const auto right = offset(box_rules::right_offset_spec(s, right_page), containing_width);
  double dx = 0;
  // `left` adds to x and `right` subtracts: with left 10 and right 4, ltr moves by 10 and rtl by
  // -4.
  if (!right) dx = left.value_or(0);
  else if (direction == css::box::direction::rtl || !left) dx = -*right;
  else dx = *left;
  return {x + dx, y + dy};
}

}  // namespace zelvar::pack::relative
