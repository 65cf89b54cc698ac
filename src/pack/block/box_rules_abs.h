#pragma once
// The equations of absolutely positioned boxes: offset + margin + border +
// padding + size + padding + border + margin + offset = the containing
// block's size, on each axis. They differ from the usual solution in two
// ways kept on purpose: an `auto` margin is solved for only when the size
// and both offsets are given (otherwise it counts 0), and an
// over-constrained equation gives its surplus to a margin (the end margin
// horizontally, the bottom margin vertically), never to an offset, so the
// offsets the author gave always hold.
//
// The static position arrives as a side and a distance: measured from the
// container's right (or bottom) edge for the `right` (`bottom`) side and
// from its left (top) edge otherwise.
#include "pack/block/records.h"  // first: see there
#include <optional>

#include "css/props/box.h"
#include "css/style/style.h"
#include "pack/block/box_rules.h"
#include "pack/block/static_pos.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::box_rules_abs {

// The horizontal equation: used offsets left and right (top and bottom
// kept), margins and width. `width` is the specified content-box width;
// without it the box shrinks to fit, or keeps the previous fragment's width
// when it continues one.
used_style::used_style_ptr apply_absolute_rules(bool right_page, css::box::direction direction,
                                                std::optional<double> width, const css::style::style& s,
                                                const prepack::element_type& type,
                                                const box_rules::outer_widths& measure,
                                                static_pos::static_pos_x side, const used_style::used_style_ptr& used,
                                                double container_width, double margin_base, double static_distance);

// The static position on the vertical axis of an absolutely positioned box.
struct static_y {
  static_pos::static_pos_y side = static_pos::static_pos_y::top;
  double distance = 0;
};

// The vertical equation for an absolutely positioned box (`absolute` set):
// used offsets top and bottom (left and right kept), margins and height. A
// box of any other kind (`absolute` none) only gets its top and bottom
// margins (`auto` as 0) and the given height. An absolute box needs the
// container's height: without one it raises "absolute block: container
// height undefined.".
used_style::used_style_ptr height_absolute_rules(const std::optional<static_y>& absolute,
                                                 std::optional<double> height_base, std::optional<double> height,
                                                 const css::style::style& s, const used_style::used_style_ptr& used,
                                                 double margin_base);

}  // namespace zelvar::pack::box_rules_abs
