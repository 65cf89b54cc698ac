#include "pack/block/static_pos.h"

#include "css/style/style.h"

namespace zelvar::pack::static_pos {
namespace {

namespace box = css::box;

// One axis's kinds seen as start, centre and end, so the flex rules are
// written once for both axes.
enum class side : std::uint8_t { start, center, end };

side flip(side k) { return k == side::start ? side::end : k == side::end ? side::start : side::center; }

// `justify-content` from the main axis's start side.
side by_justify(box::justify_content j) {
  switch (j) {
    case box::justify_content::flex_start:
    case box::justify_content::space_between: return side::start;
    case box::justify_content::flex_end: return side::end;
    case box::justify_content::center:
    case box::justify_content::space_around: return side::center;
  }
  return side::start;
}

side cross_side(const css::style::style& container, const css::style::style& child, side k) {
  const box::flex_wrap wrap = css::style::flex_wrap(container);
  if (wrap == box::flex_wrap::flex_wrap_reverse) k = flip(k);
  if (wrap != box::flex_wrap::flex_nowrap) {
    switch (css::style::align_content(container)) {
      case box::align_content::flex_start:
      case box::align_content::space_between: return k;
      case box::align_content::flex_end: return flip(k);
      case box::align_content::center:
      case box::align_content::space_around: return side::center;
      case box::align_content::stretch: break;  // the child decides
    }
  }
  switch (child.align_self) {
    case box::align_items::center: return side::center;
    case box::align_items::flex_end: return flip(k);
    default: return k;
  }
}

}  // namespace

static_pos_x x_from_direction(css::box::direction direction) {
  return direction == css::box::direction::rtl ? static_pos_x::right : static_pos_x::left;
}

static_pos block_static_pos(css::box::direction direction, double left, double right, double y) {
  const static_pos_x k = x_from_direction(direction);
  return {k, static_pos_y::top, k == static_pos_x::right ? right : left, y};
}

static_pos flex_static_pos(const css::style::style& container, const css::style::style& child, double left,
                           double right, double top, double bottom) {
  const bool rtl = css::style::direction(container) == box::direction::rtl;
  const box::flex_direction fd = css::style::flex_direction(container);
  const bool row = fd == box::flex_direction::flex_row || fd == box::flex_direction::flex_row_reverse;
  const side main = by_justify(css::style::justify_content(container));
  side xs, ys;  // x as start = left edge side of its axis, y as start = top
  if (row) {
    // On the main axis, start is the start side of the line, flipped for
    // row-reverse; the cross axis starts at the top.
    const bool start_is_left = (fd == box::flex_direction::flex_row) != rtl;
    xs = start_is_left ? main : flip(main);
    ys = cross_side(container, child, side::start);
  } else {
    const bool start_is_top = fd == box::flex_direction::flex_column;
    ys = start_is_top ? main : flip(main);
    const side cross = cross_side(container, child, side::start);
    xs = rtl ? flip(cross) : cross;
  }
  static_pos p;
  p.x_kind = xs == side::start ? static_pos_x::left : xs == side::end ? static_pos_x::right : static_pos_x::center;
  p.y_kind = ys == side::start ? static_pos_y::top : ys == side::end ? static_pos_y::bottom : static_pos_y::center;
  p.x = p.x_kind == static_pos_x::left ? left : p.x_kind == static_pos_x::right ? right : (left + right) * 0.5;
  p.y = p.y_kind == static_pos_y::top ? top : p.y_kind == static_pos_y::bottom ? bottom : (top + bottom) * 0.5;
  return p;
}

}  // namespace zelvar::pack::static_pos
