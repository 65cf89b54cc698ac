#pragma once
// Computed CSS colours as painted: a PDF colour, an opacity and an optional
// overprint mode, and the graphics-state operations that set them for
// stroking or filling. Every painter colours through here, so each colour
// step also resets the soft mask: a mask left by earlier drawing in the same
// graphics state never applies to a plain colour.
//
// Pure functions of immutable values, except stroke_color_nodes, which
// keeps the last colour's nodes per thread.
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "css/syntax/color.h"
#include "image/color_conversion.h"
#include "gir/gir.h"
#include "pdf/color.h"
#include "writepdf/metadata.h"

namespace zelvar::css::style {
struct style;
}

namespace zelvar::writepdf::paint_color {

// Whether two reals, or two colours, are the same bit for bit (so -0 is not
// 0, and a NaN is itself). Only RGB and grey colours are compared; others
// never match. What painters keep for a colour is kept for these.
inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool same_color_bits(const pdf::color::color& a, const pdf::color::color& b);

struct paint_color {
  pdf::color::color color;
  double opacity = 1;
  std::optional<int> overprint;  // the PDF overprint mode, 0 or 1
  friend bool operator==(const paint_color& a, const paint_color& b);
};

// None for a colour that cannot be painted: transparent, or an alpha of 0
// or less (an overprint colour's inner alpha counts only here: overprint
// colours are opaque).
std::optional<paint_color> css_to_pdf_color(metadata::color_options opts, const css::color::color& c);

std::vector<gir::graphics_state_op> stroke_color_ops(const pdf::color::color& c, gir::conversion conv,
                                                     std::optional<int> overprint, double opacity);
std::vector<gir::graphics_state_op> fill_color_ops(const pdf::color::color& c, gir::conversion conv,
                                                   std::optional<int> overprint, double opacity);
// The fill operations above, appended to a text object's operations.
void append_fill_color_ops(const pdf::color::color& c, gir::conversion conv, std::optional<int> overprint,
                           double opacity, gir::text_object_ops& ops);
std::vector<gir::graphics_state_op> stroke_color_ops(const paint_color& p, gir::conversion conv);
std::vector<gir::graphics_state_op> fill_color_ops(const paint_color& p, gir::conversion conv);
gir::graphics_object stroke_color_object(const paint_color& p, gir::conversion conv);  // kept twin: stroke_color_nodes
// The children of stroke_color_object's compound. The lines under a page's
// text set the same colour over and over: the last colour's nodes are
// kept per thread and shared by every drawing that asks again while the
// colour stays the same bit for bit (see same_color_bits).
const std::vector<gir::graphics_object>& stroke_color_nodes(const paint_color& p, gir::conversion conv);
// The fill colour's operations as one drawing. Borders and backgrounds are
// painted in a few colours, mostly one after another in the same: the last
// colour's drawing is kept per thread and shared while the colour stays the
// same bit for bit, as stroke_color_nodes keeps its nodes.
gir::graphics_object fill_color_object(const paint_color& p, gir::conversion conv);
gir::graphics_object opaque_stroke_color_object(const pdf::color::color& c, gir::conversion conv);
gir::graphics_object opaque_fill_color_object(const pdf::color::color& c, gir::conversion conv);
// Whether an element's colours are converted under the document's setting:
// its own "zelvar-pdf-color-conversion" may opt out unless the PDF profile
// requires conversion.
gir::conversion conversion_flag(const color_conversion::color_conversion& cc, const css::style::style& s);

std::vector<gir::graphics_state_op> stroke_overprint_ops(std::optional<int> overprint);
std::vector<gir::graphics_state_op> fill_overprint_ops(std::optional<int> overprint);

}  // namespace zelvar::writepdf::paint_color
