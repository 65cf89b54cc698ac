#pragma once
// Drawing one text decoration line: underline, overline or line-through,
// placed from the metrics recorded for its decorating box, in its line
// style and colour. Dashes, dots and waves take their phase and fitting
// length from the decorating box's extent, so a decoration split into
// pieces (around an inline image, across spans) stays in step.
//
// The decoration state that inline painting threads through line boxes
// and spans builds on these and comes with text painting.
#include <optional>

#include "css/props/text.h"
#include "css/syntax/color.h"
#include "gir/gir.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::text_deco {

enum class which_line : std::uint8_t { underline, overline, line_through };

// The font metrics that place the lines, in points; down is a positive
// distance below the baseline, underline_pos negative below it.
struct deco_metrics {
  double up = 0, down = 0, underline_thick = 0, underline_pos = 0;
};

// The height of a line from the baseline. under: text-underline-position
// says "under" (horizontal text); right: its vertical part says "right".
double line_position(which_line w, double base, const deco_metrics& m, bool vertical, bool under, bool right);

// The stroke style a line is drawn in, or none: the line's own style
// decides unless it defers, in which case text-decoration-line and
// text-decoration-style do.
std::optional<css::text::text_decoration_style> line_style(css::text::text_line_style own, bool line_named,
                                                           css::text::text_decoration_style deco_style);

// One line of thickness t at y over [a, c], its pattern tied to the
// decorating box's extent [o1, o2]. Empty without a style, a thickness above
// 0 or a paintable colour.
gir::graphics_object draw_line(metadata::color_options opts, gir::conversion conv, which_line w,
                               std::optional<css::text::text_decoration_style> style, const css::color::color& color,
                               double t, double y, double a, double c, double o1, double o2);

}  // namespace zelvar::writepdf::text_deco
