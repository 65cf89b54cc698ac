#pragma once
// Drawing one text decoration line: underline, overline or line-through,
// placed from the metrics recorded for its decorating box, in its line
// style and colour. Dashes, dots and waves take their phase and fitting
// length from the decorating box's extent, so a decoration split into
// pieces (around an inline image, across spans) stays in step.
//
// Inline painting threads a decoration state through each line box and
// span: the decorating styles in force, each with the metrics and baseline
// recorded when it began, and where the stretch not yet decorated starts.
// States are values; every operation answers a new one.
#include <optional>
#include <utility>
#include <vector>

#include "css/props/text.h"
#include "css/style/style.h"
#include "css/syntax/color.h"
#include "fonts/font_metrics.h"
#include "gir/gir.h"
#include "image/color_conversion.h"
#include "pack/paginator/box.h"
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

// ---- The decoration state ----

// One decorating style in force.
struct text_deco_style {
  css::box::visibility visibility = css::box::visibility::visible;
  double orig_x1 = 0, orig_x2 = 0;  // the decorating box's extent: dash and wave phase
  double desc_x1 = 0, desc_x2 = 0;  // the current line or span: where lines may go
  double base = 0;
  font_metrics::font_metrics_scaled font_metrics;
  css::style::style_ptr style;
};

struct text_deco_accum {
  css::box::visibility tda_visibility = css::box::visibility::hidden;
  pack::content_order tda_order = pack::content_order::same_as_logical_order;
  double tda_pos = 0;                       // where the decorations not yet drawn begin
  std::vector<text_deco_style> tda_styles;  // most recently added first
};

// Hidden, no styles: neither draws nor moves.
text_deco_accum empty_state();

// The state of a line box: one style per decorating style handed down.
text_deco_accum line_state(css::box::visibility v, pack::content_order order,
                           const font_metrics::font_metrics_scaled& metrics,
                           const std::vector<css::style::style_ptr>& styles, double x1, double x2, double base);
// The state inside a span: the styles keep their origin, metrics and style,
// take the span's extent and visibility, and its baseline when one is given.
text_deco_accum span_state(pack::content_order order, std::optional<double> base, css::box::visibility v,
                           const text_deco_accum& state, double x1, double x2);
// A span's own decorations put in front. The state is taken by value, so
// that a caller done with it hands it over rather than copying its styles.
text_deco_accum add_decorations(const font_metrics::font_metrics_scaled& metrics, const css::style::style_ptr& style,
                                text_deco_accum state, double x1, double x2, double base);
// The order and the position where pending decorations begin; none when hidden.
std::optional<std::pair<pack::content_order, double>> pending(const text_deco_accum& state);
// Moves the pending position past what was just painted, in the state
// itself: a line threads one state through its runs, and a copy of it for
// every run copied its styles too.
void advance_in_place(text_deco_accum& state, double left, double right);

// Every style's lines over [x1, x2], oldest style first: underlines then
// overlines (drawn before the text), and line-throughs (after it).
std::pair<gir::graphics_object, gir::graphics_object> draw_decorations(
    metadata::color_options opts, const color_conversion::color_conversion& cc, const text_deco_accum& state,
    double x1, double x2);

bool has_text_decoration(const css::style::style& s);

}  // namespace zelvar::writepdf::text_deco
