#pragma once
// One column rule of a multi-column box: the line between two columns,
// painted as a single left border side running upwards, so that every
// border line style works for rules too. Page painting places the rules
// and collects their drawings.
#include "css/props/box_borders.h"
#include "css/syntax/color.h"
#include "gir/gir.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::column_rule {

// The rule's line style, width (points) and colour are the box's
// column-rule-style, column-rule-width and column-rule-color; the rule runs
// down from `top` for `length` points. Empty for a width of 0 or less, a
// style that draws nothing, or a colour that cannot be painted.
gir::graphics_object paint_column_rule(metadata::color_options opts, gir::conversion conv,
                                       css::box::line_style style, double width, const css::color::color& color,
                                       matrix::point top, double length);

}  // namespace zelvar::writepdf::column_rule
