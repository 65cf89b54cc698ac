#pragma once
// Where an absolutely positioned block would have stood in the flow: which
// edge of its box each coordinate fixes, and the page coordinates of those
// edges. Recorded when the flow meets the block; the box is placed from it
// once its containing block is known.
#include <compare>
#include <cstdint>

#include "css/props/box.h"

namespace zelvar::css::style {
struct style;
}

namespace zelvar::pack::static_pos {

enum class static_pos_x : std::uint8_t { left, center, right };
enum class static_pos_y : std::uint8_t { top, center, bottom };

struct static_pos {
  static_pos_x x_kind = static_pos_x::left;
  static_pos_y y_kind = static_pos_y::top;
  double x = 0;
  double y = 0;
  friend bool operator==(const static_pos&, const static_pos&) = default;
  friend auto operator<=>(const static_pos&, const static_pos&) = default;
};

// Moved right by dx and down by dy.
inline static_pos moved(const static_pos& p, double dx, double dy) { return {p.x_kind, p.y_kind, p.x + dx, p.y - dy}; }

// The start side of a line: right in rtl, left otherwise.
static_pos_x x_from_direction(css::box::direction direction);

// A block met in a flow: its start edge (left, or right in rtl) and its top.
static_pos block_static_pos(css::box::direction direction, double left, double right, double y);

// A positioned child of a flex container stands where it would as the
// container's only item: the main axis by `justify-content`, the cross axis
// by `align-content` when the container wraps, else by the child's
// `align-self`.
static_pos flex_static_pos(const css::style::style& container, const css::style::style& child, double left,
                           double right, double top, double bottom);

}  // namespace zelvar::pack::static_pos
