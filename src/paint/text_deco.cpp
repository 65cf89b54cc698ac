#include "paint/text_deco.h"

#include <cmath>

#include "paint/draw.h"
#include "paint/paint_color.h"
#include "paint/wavy.h"

namespace zelvar::writepdf::text_deco {

using css::text::text_decoration_style;

double line_position(which_line w, double base, const deco_metrics& m, bool vertical, bool under, bool right) {
  if (!vertical) {
    switch (w) {
      case which_line::underline: return under ? base - m.down : base + m.underline_pos;
      case which_line::overline: return base + m.up;
      case which_line::line_through: return base + m.up * 0.25;
    }
  }
  switch (w) {
    case which_line::line_through: return base + (m.up - m.down) * 0.5;
    case which_line::underline: return right ? base + m.up : base - m.down;
    case which_line::overline: return right ? base - m.down : base + m.up;
  }
  return base;
}

std::optional<text_decoration_style> line_style(css::text::text_line_style own, bool line_named,
                                                text_decoration_style deco_style) {
  using ls = css::text::text_line_style;
  switch (own) {
    case ls::none_defer: return line_named ? std::optional(deco_style) : std::nullopt;
    case ls::none_override: return std::nullopt;
    case ls::solid:
    case ls::dot_dash:
    case ls::dot_dot_dash: return text_decoration_style::solid;
    case ls::double_: return text_decoration_style::double_;
    case ls::dotted: return text_decoration_style::dotted;
    case ls::dashed: return text_decoration_style::dashed;
    case ls::wave: return text_decoration_style::wavy;
  }
  return std::nullopt;
}

gir::graphics_object draw_line(metadata::color_options opts, gir::conversion conv, which_line w,
                               std::optional<text_decoration_style> style, const css::color::color& color, double t,
                               double y, double a, double c, double o1, double o2) {
  if (!style || !(t > 0)) return gir::empty();
  auto pc = paint_color::css_to_pdf_color(opts, color);
  if (!pc) return gir::empty();
  auto straight = [&](double h) { return gir::subpath{gir::moveto{{a, h}, gir::segments{{gir::lineto{{c, h}}}, false}}}; };
  std::vector<gir::subpath> paths;
  draw::stroke_line_style stroke = draw::stroke_line_style::solid;
  switch (*style) {
    case text_decoration_style::solid: paths = {straight(y)}; break;
    case text_decoration_style::double_:
      if (w == which_line::underline)
        paths = {straight(y), straight(y - 2 * t)};
      else if (w == which_line::overline)
        paths = {straight(y), straight(y + 2 * t)};
      else
        paths = {straight(y + t), straight(y - t)};
      break;
    case text_decoration_style::dotted:
      paths = {straight(y)};
      stroke = draw::stroke_line_style::dotted;
      break;
    case text_decoration_style::dashed:
      paths = {straight(y)};
      stroke = draw::stroke_line_style::dashed;
      break;
    case text_decoration_style::wavy: {
      const double centre = w == which_line::underline ? y - 1.5 * t : w == which_line::overline ? y + 1.5 * t : y;
      paths = {wavy::wavy_subpath({8 * t, 2 * std::sqrt(3.0) * 1.5 * t}, o1, a, c, centre)};
      break;
    }
  }
  return gir::append(paint_color::stroke_color_object(*pc, conv), draw::stroke_styled(stroke, paths, t, o2 - o1, a - o1));
}

}  // namespace zelvar::writepdf::text_deco
