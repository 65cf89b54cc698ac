/*
 * Turns the text decorations in force over a stretch of text into stroked graphics. A state
 * carries a list of decorating styles, each with its original extent, the extent it may currently
 * cover, a baseline and font metrics, plus the visibility, order and position from which drawing
 * is still pending. States are built for a line, narrowed for spans and extended by further
 * decorations; drawing then clips each style to the requested range, picks a style and height for
 * each line and strokes it. Drawing leaves the position alone, so it has to be advanced
 * separately.
 */
#include "paint/text_deco.h"

#include <cmath>

#include "css/style/queries.h"
#include "paint/draw.h"
#include "paint/paint_color.h"
#include "paint/wavy.h"

namespace zelvar::writepdf::text_deco {

using css::text::text_decoration_style;

// Heights grow upwards, with `down` a distance below the baseline. In vertical writing `right`
// puts the underline on the `up` side and moves the overline to the opposite one, so the two never
// share a side.
double line_position(which_line w, double base, const deco_metrics& m, bool vertical, bool under, bool right) {
  if (!vertical) {
    switch (w) {
      case which_line::underline: return under ? base - m.down : base + m.underline_pos;
      case which_line::overline: return base + m.up;
      case which_line::line_through: return base + m.up * 0.25;
    }
  }
  switch (w) {
    // Midway between the two edges: with base 100, up 8 and down 2 the edges are 108 and 98 and
    // the line is at 103, where horizontal text would have it at 102.
    case which_line::line_through: return base + (m.up - m.down) * 0.5;
    case which_line::underline: return right ? base + m.up : base - m.down;
    case which_line::overline: return right ? base - m.down : base + m.up;
  }
  return base;
}

// Null means no line. Only `none_defer` looks at `line_named` and the shared style;
// `none_override` suppresses even a named line, and the remaining values draw theirs even when the
// line is not named.
std::optional<text_decoration_style> line_style(css::text::text_line_style own, bool line_named,
                                                text_decoration_style deco_style) {
  using ls = css::text::text_line_style;
  switch (own) {
    case ls::none_defer: return line_named ? std::optional(deco_style) : std::nullopt;
    case ls::none_override: return std::nullopt;
    case ls::solid:
    // The mixed dash patterns have no counterpart in the result type and fall back to solid.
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
  // Written as a negation so that a NaN thickness is refused along with zero and negative ones.
  if (!style || !(t > 0)) return gir::empty();
  auto pc = paint_color::css_to_pdf_color(opts, color);
  if (!pc) return gir::empty();
  auto straight = [&](double h) { return gir::subpath{gir::moveto{{a, h}, gir::segments{{gir::lineto{{c, h}}}, false}}}; };
  std::vector<gir::subpath> paths;
  draw::stroke_line_style stroke = draw::stroke_line_style::solid;
  switch (*style) {
    case text_decoration_style::solid: paths = {straight(y)}; break;
    case text_decoration_style::double_:
      // The second line goes away from the text, while a line-through straddles its height.
      // Centres 2t apart leave a gap of one thickness: at y 100 and t 2, an underline gives 100
      // and 96, a line-through 102 and 98.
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
      // The wave's centre is moved outwards from the text by 1.5t: for y 100 and t 2, 97 under,
      // 103 over, and 100 for a line-through.
      const double centre = w == which_line::underline ? y - 1.5 * t : w == which_line::overline ? y + 1.5 * t : y;
      paths = {wavy::wavy_subpath({8 * t, 2 * std::sqrt(3.0) * 1.5 * t}, o1, a, c, centre)};
      break;
    }
  }
  // The colour's settings and the stroke's as one compound, as appending
  // the stroke to the colour would make it.
  const auto& colour = paint_color::stroke_color_nodes(*pc, conv);
  std::vector<gir::graphics_object> children;
  children.reserve(colour.size() + 6);
  children.insert(children.end(), colour.begin(), colour.end());
  // Dashes and dots get the original line's length and how far into it this piece starts, not the
  // piece's own length: for an original 10 to 110 drawn from 40, these are 100 and 30.
  draw::append_stroke_styled(stroke, std::move(paths), t, o2 - o1, a - o1, children);
  return gir::compound{std::move(children)};
}

// ---- The decoration state ----

namespace {

// Reversed content is met from its right end, so its pending position starts at x2.
double start_of(pack::content_order order, double x1, double x2) {
  return order == pack::content_order::reverse_of_logical_order ? x2 : x1;
}

}  // namespace

text_deco_accum empty_state() { return {}; }

text_deco_accum line_state(css::box::visibility v, pack::content_order order,
                           const font_metrics::font_metrics_scaled& metrics,
                           const std::vector<css::style::style_ptr>& styles, double x1, double x2, double base) {
  text_deco_accum a{v, order, start_of(order, x1, x2), {}};
  // Original and current extents start out equal; only the current one is narrowed later.
  for (const auto& s : styles) a.tda_styles.push_back({v, x1, x2, x1, x2, base, metrics, s});
  return a;
}

// Works on a copy, leaving the enclosing state as it was. The original extents stay, since
// patterns are measured from them, and without a `base` each style keeps its own baseline.
text_deco_accum span_state(pack::content_order order, std::optional<double> base, css::box::visibility v,
                           const text_deco_accum& state, double x1, double x2) {
  text_deco_accum a{v, order, start_of(order, x1, x2), state.tda_styles};
  for (auto& s : a.tda_styles) {
    s.visibility = v;
    s.desc_x1 = x1;
    s.desc_x2 = x2;
    if (base) s.base = *base;
  }
  return a;
}

text_deco_accum add_decorations(const font_metrics::font_metrics_scaled& metrics, const css::style::style_ptr& style,
                                text_deco_accum state, double x1, double x2, double base) {
  // New decorations go to the front and drawing walks from the back, so within each kind of line
  // the latest added is painted last, on top. The state's own visibility, order and position are
  // unchanged.
  state.tda_styles.insert(state.tda_styles.begin(),
                          text_deco_style{css::style::visibility(*style), x1, x2, x1, x2, base, metrics, style});
  return state;
}

std::optional<std::pair<pack::content_order, double>> pending(const text_deco_accum& state) {
  if (state.tda_visibility == css::box::visibility::hidden) return std::nullopt;
  return std::pair{state.tda_order, state.tda_pos};
}

// Moves the pending position to the far edge of what was just covered: after 10 to 25 it is 25, or
// 10 in reversed order. Hidden text does not move it, matching `pending`, which reports nothing
// then.
void advance_in_place(text_deco_accum& state, double left, double right) {
  if (state.tda_visibility == css::box::visibility::hidden) return;
  state.tda_pos = state.tda_order == pack::content_order::reverse_of_logical_order ? left : right;
}

// Answers two objects, underlines followed by overlines in the first and line-throughs in the
// second, so a caller can place the text between them.
std::pair<gir::graphics_object, gir::graphics_object> draw_decorations(
    metadata::color_options opts, const color_conversion::color_conversion& cc, const text_deco_accum& state,
    double x1, double x2) {
  std::vector<gir::graphics_object> unders, overs, throughs;
  for (auto it = state.tda_styles.rbegin(); it != state.tda_styles.rend(); ++it) {
    const text_deco_style& d = *it;
    if (d.visibility == css::box::visibility::hidden || !d.style) continue;
    const css::style::style& s = *d.style;
    const deco_metrics m{d.font_metrics.up, d.font_metrics.down, d.font_metrics.underline_thick,
                         d.font_metrics.underline_pos};
    // Direction and underline side come from the decorating style, not from the text being
    // covered.
    const bool vertical = css::style::writing_mode(s) == css::box::writing_mode::vertical;
    const auto& upos = css::style::text_underline_position(s);
    const bool under = upos.horizontal == css::text::text_underline_position_horizontal::under;
    const bool right = upos.vertical == css::text::text_underline_position_vertical::right;
    const auto& named = css::style::text_decoration_line(s);
    const auto deco_style = css::style::text_decoration_style(s);
    // Only the overlap is drawn: a request for 0 to 50 over a current extent of 20 to 80 gives 20
    // to 50.
    const double a = std::max(x1, d.desc_x1), c = std::min(x2, d.desc_x2);
    const gir::conversion conv = paint_color::conversion_flag(cc, s);
    auto one = [&](which_line w, css::text::text_line_style own, bool flag, const css::color::color& colour) {
      return draw_line(opts, conv, w, line_style(own, flag, deco_style), colour, m.underline_thick,
                       line_position(w, d.base, m, vertical, under, right), a, c, d.orig_x1, d.orig_x2);
    };
    auto keep = [](std::vector<gir::graphics_object>& into, gir::graphics_object g) {
      // Lines that came to nothing are dropped here, so the lists hold only real strokes.
      if (!gir::is_empty(g)) into.push_back(std::move(g));
    };
    keep(unders, one(which_line::underline, css::style::text_underline_style(s), named.underline,
                     s.text_underline_color));
    keep(overs, one(which_line::overline, css::style::text_overline_style(s), named.overline, s.text_overline_color));
    keep(throughs, one(which_line::line_through, css::style::text_line_through_style(s), named.line_through,
                       s.text_line_through_color));
  }
  unders.insert(unders.end(), overs.begin(), overs.end());
  return {gir::to_graphics_object(std::move(unders)), gir::to_graphics_object(std::move(throughs))};
}

// Tells whether a line is asked for, not whether one will show: a hidden style or a zero thickness
// still draws nothing.
bool has_text_decoration(const css::style::style& s) {
  const auto l = css::style::queries::text_decoration_lines(s);
  return l.underline || l.overline || l.line_through;
}

}  // namespace zelvar::writepdf::text_deco
