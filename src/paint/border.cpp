// Box borders: the uniform short cuts that draw a whole border in one go,
// and the general case of side records painted one after another.
#include "paint/border.h"

#include <utility>

namespace zelvar::writepdf::border {

namespace {

using css::box::line_style;

// Every style but none and hidden draws.
bool draws(line_style s) { return s != line_style::none && s != line_style::hidden; }

// One side as the uniform short cuts compare it. The width is 0 when the style does not draw, so a
// test for a positive width covers none and hidden as well.
struct side {
  line_style style;
  css::color::color color;
  double width;  // visible width
};

// Moves each edge inwards by the fraction f of that side's own width: f = 0 gives the outer box, f
// = 1 the inner one. With left 3, top 6 and f = 1/3, the top left corner moves 1 right and 2 down.
draw::corners inset_rect(point tl, double W, double H, const widths& v, double f) {
  const double x = tl.x, y = tl.y;
  return {{x + f * v.left, y - f * v.top},
          {x + W - f * v.right, y - f * v.top},
          {x + W - f * v.right, y - H + f * v.bottom},
          {x + f * v.left, y - H + f * v.bottom}};
}

gir::graphics_object op(gir::graphics_state_op o) { return gir::graphics_state{std::move(o)}; }
// The pattern starts at phase 0. An empty list switches dashing off again, which is how the
// strokes below leave the state for whatever is drawn next.
gir::graphics_object dash(std::vector<double> a) {
  return op(gir::set_line_dash{pdf::content::stroke_dash{std::move(a), pdf::number::of_int(0)}});
}

// The triple all four sides convert to, when they are all visible, of the
// style and of one painted colour.
std::optional<paint_color> uniform_color(metadata::color_options opts, const std::array<side, 4>& s, line_style style) {
  // Colours are compared after conversion, so sides written differently still match if they paint
  // alike. Widths need only be positive and may differ, because the callers fill between outlines
  // and do not stroke.
  std::optional<paint_color> first;
  for (const side& x : s) {
    if (!(x.width > 0) || x.style != style) return std::nullopt;
    auto c = maybe_pdf_color(opts, x.color);
    if (!c) return std::nullopt;
    if (!first)
      first = c;
    else if (!(*first == *c))
      return std::nullopt;
  }
  return first;
}

// Four sides of the style with the top side's computed colour and width.
bool uniform_stroke(const std::array<side, 4>& s, line_style style) {
  // Widths must be equal here, since one stroke has one line width. The top side is compared with
  // itself too, and that is what checks its style.
  for (const side& x : s)
    if (x.style != style || !(x.color == s[0].color) || x.width != s[0].width) return false;
  return s[0].width > 0;
}

}  // namespace

// A 4 pt border of style none counts as 0, so the inner box meets the outer edge on that side. The
// values follow the member order of widths: top, bottom, left, right.
widths visible_widths(const css::box::borders& b) {
  auto w = [](line_style s, const float_util::boxed_float& x) {
    return draws(s) ? x.value : 0.0;
  };
  return {w(b.borders_border_top_style, b.borders_border_top_width),
          w(b.borders_border_bottom_style, b.borders_border_bottom_width),
          w(b.borders_border_left_style, b.borders_border_left_width),
          w(b.borders_border_right_style, b.borders_border_right_width)};
}

// Callers index this array by number: 0 outer, 1 one third, 2 half, 3 two thirds, 4 inner. A
// change of order would silently swap the bands of a double border and the line that dashes
// follow.
std::array<draw::corners, 5> segment_rects(const css::box::borders& b, point tl, double W, double H) {
  const widths v = visible_widths(b);
  return {inset_rect(tl, W, H, v, 0), inset_rect(tl, W, H, v, 1.0 / 3), inset_rect(tl, W, H, v, 0.5),
          inset_rect(tl, W, H, v, 2.0 / 3), inset_rect(tl, W, H, v, 1)};
}

// Decides whether a side is painted at all. Both ways of making a record go through it, so a
// record always has a positive width, a drawing style and a converted colour.
std::optional<paint_color> side_color(metadata::color_options opts, line_style style, const css::color::color& c,
                                      double width) {
  if (!(width > 0) || !draws(style)) return std::nullopt;
  return maybe_pdf_color(opts, c);
}

gir::graphics_object paint_sides(metadata::color_options opts, gir::conversion conv,
                                 std::vector<border_params> records) {
  // Rotate so that a side joining the first one comes first: the two then
  // merge into one shape, with no seam at their corner.
  auto joins = [](const border_params& last, const border_params& first) {
    if (last.line_style != first.line_style || !(last.color == first.color)) return false;
    using W = which_border;
    const W a = last.which, b = first.which;
    // Styles shaded to look raised or sunken light the top and left unlike the right and bottom,
    // so only these two pairs can become one shape. Solid and double sides may join at all four
    // corners.
    const bool right_bottom = a == W::right_border && b == W::bottom_border;
    const bool left_top = a == W::left_border && b == W::top_border;
    switch (last.line_style) {
      case line_style::solid:
      case line_style::double_:
        return (a == W::top_border && b == W::right_border) || right_bottom ||
               (a == W::bottom_border && b == W::left_border) || left_top;
      case line_style::inset:
      case line_style::outset:
      case line_style::groove:
      case line_style::ridge: return right_bottom || left_top;
      default: return false;
    }
  };
  // Four sides that all join would rotate for ever, so k allows at most one full turn; its test
  // also comes first and keeps back() and front() off an empty list. With left and bottom solid
  // red and top and right solid blue, the order left, top, right, bottom becomes bottom, left,
  // top, right, and then right and bottom do not join.
  for (std::size_t k = 0; k < records.size() && joins(records.back(), records.front()); ++k) {
    // The record is moved out before the pop destroys its slot.
    border_params last = std::move(records.back());
    records.pop_back();
    records.insert(records.begin(), std::move(last));
  }
  std::vector<gir::graphics_object> out;
  for (const draw_border_info& info : side_infos(opts, records)) out.push_back(draw_info(conv, info));
  return gir::compound{std::move(out)};
}

// Paints one side on its own, from edges the caller has already worked out. It knows of no
// neighbours, so nothing is merged or rotated.
gir::graphics_object paint_side(metadata::color_options opts, gir::conversion conv, which_border w, point start,
                                point end, const css::color::color& c, double width, line_style style,
                                const border_path& out, const border_path& double1, const border_path& mid,
                                const border_path& double2, const border_path& in) {
  auto pc = side_color(opts, style, c, width);
  if (!pc) return gir::empty();
  border_params r{w, start, end, c, *pc, style, width, out, double1, mid, double2, in};
  // Both flags are false because no other side continues the middle arc at either end.
  auto info = side_info(opts, r, false, false);
  if (!info) return gir::empty();
  return draw_info(conv, *info);
}

// Looks at styles and not widths: a solid border of width 0 still answers true, and
// paint_box_borders then ends up with no records and returns the empty drawing.
bool any_side_drawn(const css::box::borders& b) {
  return draws(b.borders_border_top_style) || draws(b.borders_border_right_style) ||
         draws(b.borders_border_bottom_style) || draws(b.borders_border_left_style);
}

// Tries the short cuts first, filled rings and then single strokes, and falls back to side records
// when none fits. The point (x, y) is the top left corner, and the box extends down to y - H.
gir::graphics_object paint_box_borders(metadata::color_options opts, gir::conversion conv, const css::box::borders& b,
                                       double x, double y, double W, double H) {
  // Most boxes have no border at all: they are told from the styles alone,
  // before the sides' colours are copied out.
  if (!any_side_drawn(b)) return gir::empty();
  const widths v = visible_widths(b);
  // top, right, bottom, left
  const std::array<side, 4> s{side{b.borders_border_top_style, b.borders_border_top_color, v.top},
                              side{b.borders_border_right_style, b.borders_border_right_color, v.right},
                              side{b.borders_border_bottom_style, b.borders_border_bottom_color, v.bottom},
                              side{b.borders_border_left_style, b.borders_border_left_color, v.left}};

  const point tl{x, y};
  const auto rects = segment_rects(b, tl, W, H);
  const draw::corners& outer = rects[0];
  auto rounded = [&](const draw::corners& inner) { return draw::rounded_rect(b, outer, W, H, 0, inner); };

  // Even-odd between the outer and inner outlines leaves just the ring, so the four widths may
  // differ.
  if (auto c = uniform_color(opts, s, line_style::solid))
    return gir::append(writepdf::paint_color::fill_color_object(*c, conv),
                       gir::fill_evenodd_path({rounded(outer), rounded(rects[4])}));
  // Four nested outlines under even-odd paint the outer and inner thirds, while the middle third
  // lies inside two of them and stays open. A width of 6 gives 2 painted, 2 open, 2 painted.
  if (auto c = uniform_color(opts, s, line_style::double_))
    return gir::append(writepdf::paint_color::fill_color_object(*c, conv),
                       gir::fill_evenodd_path({rounded(outer), rounded(rects[1]), rounded(rects[3]), rounded(rects[4])}));

  if (s[1].style == s[0].style) {
    const double w = s[0].width;
    // The stroke follows the half-way outline, so half its width falls on either side and fills
    // the border exactly. A width of 4 gives dashes of 12 and gaps of 8.
    if (uniform_stroke(s, line_style::dashed)) {
      auto c = maybe_pdf_color(opts, s[0].color);
      // All sides share this colour, so if it does not convert there is nothing for the general
      // case to paint either.
      if (!c) return gir::empty();
      // Round a whole box no pattern fits every side; it is left unfitted.
      return gir::append(
          writepdf::paint_color::stroke_color_object(*c, conv),
          gir::compound{{op(gir::set_line_width{w}), op(gir::set_line_cap{pdf::content::stroke_linecap::butt}),
                         op(gir::set_line_join{pdf::content::stroke_linejoin::miter}), dash({3 * w, 2 * w}),
                         gir::stroke_path({rounded(rects[2])}), dash({})}});
    }
    if (uniform_stroke(s, line_style::dotted)) {
      const gir::subpath middle = rounded(rects[2]);
      // Only a middle outline that is a plain rectangle is handled here. Any other goes on to the
      // side records, where dots can follow the corner arcs.
      if (const auto* r = std::get_if<gir::rect>(&middle)) {
        auto c = maybe_pdf_color(opts, s[0].color);
        if (!c) return gir::empty();
        const double x0 = r->rect_xy.x, y0 = r->rect_xy.y, w1 = r->rect_width, h1 = r->rect_height;
        // Each line stops one dot short of the next corner, so that every
        // corner gets exactly one dot.
        auto line = [](point a, point b) { return gir::subpath{gir::moveto{a, gir::segments{{gir::lineto{b}}, false}}}; };
        // The lines run clockwise and each starts on a corner: top at the top left, right at the
        // top right, bottom at the bottom right, left at the bottom left. Turning one round would
        // double the dot at one corner and lose it at another.
        const gir::subpath top = line({x0, y0 + h1}, {x0 + w1 - w, y0 + h1});
        const gir::subpath bottom = line({x0 + w1, y0}, {x0 + w, y0});
        const gir::subpath left = line({x0, y0}, {x0, y0 + h1 - w});
        const gir::subpath right = line({x0 + w1, y0 + h1}, {x0 + w1, y0 + w});
        // Width and height differ, so each direction gets its own gap. The dashes have length 0,
        // and the round caps turn each into a dot as wide as the line.
        const double gh = draw::fit_gap(w1 + 2 * w, 0, 2 * w), gv = draw::fit_gap(h1 + 2 * w, 0, 2 * w);
        return gir::append(writepdf::paint_color::stroke_color_object(*c, conv),
                           gir::compound{{op(gir::set_line_width{w}),
                                          op(gir::set_line_cap{pdf::content::stroke_linecap::round}), dash({0, gh}),
                                          gir::stroke_path({top, bottom}), dash({0, gv}),
                                          gir::stroke_path({left, right}), dash({})}});
      }
    }
  }

  // The general case: one record per painted side. The arcs are made in
  // their places: a list of them declared first and filled after was
  // zero-filled (1.4 KB) for every border that came this far.
  auto arcs_of = [&](std::size_t k) { return draw::corner_arcs(b, outer, W, H, 0, rects[k]); };
  // The first index matches rects; the second goes top left, top right, bottom right, bottom left,
  // as edge reads them.
  const std::array<std::array<std::optional<ellipse::c_curve>, 4>, 5> arcs{arcs_of(0), arcs_of(1), arcs_of(2),
                                                                           arcs_of(3), arcs_of(4)};
  // Neighbouring sides share a corner arc: a[1] ends the top and begins the right. This holds only
  // while every side is taken clockwise.
  auto edge = [&](which_border w, std::size_t k) -> border_path {
    const auto& r = rects[k];
    const auto& a = arcs[k];
    switch (w) {
      case which_border::top_border: return {a[0], r.tl, r.tr, a[1]};
      case which_border::right_border: return {a[1], r.tr, r.br, a[2]};
      case which_border::bottom_border: return {a[2], r.br, r.bl, a[3]};
      case which_border::left_border: return {a[3], r.bl, r.tl, a[0]};
    }
    return {};
  };
  // An unpainted side gives nullopt and so drops out of the list below, without its edges being
  // built.
  auto record = [&](which_border w, const side& sd, point start, point end) -> std::optional<border_params> {
    auto c = side_color(opts, sd.style, sd.color, sd.width);
    if (!c) return std::nullopt;
    return border_params{w,         start,      end,        sd.color,   *c,        sd.style,
                         sd.width,  edge(w, 0), edge(w, 1), edge(w, 2), edge(w, 3), edge(w, 4)};
  };
  // The middle line lies half the visible width inside the box but runs the full length between
  // the outer corners. With y = 100 and a top width of 4 it is at 98.
  auto top = record(which_border::top_border, s[0], {x, y - v.top / 2}, {x + W, y - v.top / 2});
  auto bottom = record(which_border::bottom_border, s[2], {x + W, y - H + v.bottom / 2}, {x, y - H + v.bottom / 2});
  auto left = record(which_border::left_border, s[3], {x + v.left / 2, y - H}, {x + v.left / 2, y});
  auto right = record(which_border::right_border, s[1], {x + W - v.right / 2, y}, {x + W - v.right / 2, y - H});
  std::vector<border_params> records;
  // Left, top, right, bottom is clockwise order, so sides that meet at a corner are next to each
  // other in the list. Only the corner between bottom and left is split between its two ends, and
  // paint_sides handles that by rotating.
  for (auto* r : {&left, &top, &right, &bottom})
    if (*r) records.push_back(std::move(**r));
  if (records.empty()) return gir::empty();
  return paint_sides(opts, conv, std::move(records));
}

std::vector<gir::graphics_object> paint_box_borders_onto(metadata::color_options opts, gir::conversion conv,
                                                         const css::box::borders& b, double x, double y, double W,
                                                         double H, std::vector<gir::graphics_object> rest) {
  // The border goes in front and is therefore painted first, beneath the rest. It takes up a slot
  // even when it is the empty drawing, so the result is always one longer than rest.
  rest.insert(rest.begin(), paint_box_borders(opts, conv, b, x, y, W, H));
  return rest;
}

}  // namespace zelvar::writepdf::border
