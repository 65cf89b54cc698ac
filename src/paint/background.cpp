#include "paint/background.h"

#include <algorithm>
#include <cmath>

namespace zelvar::writepdf::background {

namespace {

using rs = css::box::repeat_style_component;

double resolve(const css::box::bg_length& l, double f) {
  if (auto* v = std::get_if<css::box::bg_length_length>(&l)) return v->value;
  if (auto* p = std::get_if<css::box::bg_length_percent>(&l)) return f * p->value / 100;
  const auto& pl = std::get<css::box::bg_length_percent_plus_length>(l);
  return f * pl.percent / 100 + pl.length;
}

// One axis, measured from the area's start (left, or top going down).
struct axis_in {
  rs style;
  double p_start, p_ext;  // positioning area
  double c_start, c_ext;  // painting area
  double image_start;     // image x, or image top
  double image_ext;
};
struct axis_out {
  double step = 0, origin = 0, image_ext = 0;
  bool repeating = false;
  double fill_start = 0, fill_ext = 0;
  int count = 0;
};

axis_out lay_axis(const axis_in& a) {
  axis_out o;
  o.image_ext = a.image_ext;
  o.step = a.image_ext;
  o.origin = a.image_start;
  o.fill_start = a.image_start;
  // Space and round fill the larger of the two areas.
  const double wide_start = a.p_ext < a.c_ext ? a.c_start : a.p_start;
  const double wide_ext = std::max(a.c_ext, a.p_ext);
  switch (a.style) {
    case rs::repeat:
      o.repeating = true, o.fill_start = a.c_start, o.fill_ext = a.c_ext;
      break;
    case rs::space:
      o.count = 1;
      if (a.image_ext > 0) {
        const double n = std::max(1.0, std::floor(a.p_ext / a.image_ext + 0.0001));
        if (n >= 2 && std::isfinite(n)) {
          o.count = static_cast<int>(std::min(n, 1e9));
          o.step = a.image_ext + (a.p_ext - n * a.image_ext) / (n - 1);
          o.origin = a.p_start;
          o.repeating = true, o.fill_start = wide_start, o.fill_ext = wide_ext;
        }
      }
      break;
    case rs::round:
      o.repeating = true, o.fill_start = wide_start, o.fill_ext = wide_ext;
      if (a.image_ext > 0) {
        const double n = std::max(1.0, std::floor(a.p_ext / a.image_ext + 0.5));
        o.count = static_cast<int>(std::min(n, 1e9));
        o.image_ext = o.step = a.p_ext / n;
      }
      break;
    case rs::no_repeat: break;
  }
  return o;
}

}  // namespace

double bg_position_offset(const css::box::bg_position_component& c, double free_space) {
  using L = css::box::bg_length;
  if (auto* m = std::get_if<css::box::bg_position_min<L>>(&c)) return m->offset ? resolve(*m->offset, free_space) : 0;
  if (auto* m = std::get_if<css::box::bg_position_max<L>>(&c))
    return m->offset ? free_space - resolve(*m->offset, free_space) : free_space;
  if (std::holds_alternative<css::box::bg_position_mid>(c)) return free_space * 0.5;
  return resolve(std::get<css::box::bg_position_length_percent<L>>(c).offset, free_space);
}

draw_bg layout_layer(const layer_geometry& g) {
  const rect_area& p = g.positioning;
  const rect_area& c = g.painting;
  const double ix = p.x + bg_position_offset(g.position_x, p.width - g.image.width);
  const double itop = p.y - bg_position_offset(g.position_y, p.height - g.image.height);
  // y is laid out as distances down from the top.
  axis_out x = lay_axis({g.repeat.horizontal, p.x, p.width, c.x, c.width, ix, g.image.width});
  axis_out y = lay_axis({g.repeat.vertical, -p.y, p.height, -c.y, c.height, -itop, g.image.height});
  if (!(x.image_ext >= min_tile) || !(y.image_ext >= min_tile)) return draw_nothing{};

  const bool both_no_repeat = g.repeat.horizontal == rs::no_repeat && g.repeat.vertical == rs::no_repeat;
  const bool both_single_space = g.repeat.horizontal == rs::space && g.repeat.vertical == rs::space &&
                                 x.count == 1 && y.count == 1;
  if (both_no_repeat || both_single_space) return draw_untiled_bg{{ix, itop}, {g.image.width, g.image.height}};

  // Rounding one axis of a size with an automatic other side keeps the
  // image's proportions by scaling that other side.
  double sx = 1, sy = 1;
  if (g.explicit_size && g.ratio && *g.ratio > 0) {
    const bool rx = g.repeat.horizontal == rs::round, ry = g.repeat.vertical == rs::round;
    if (rx && !ry && g.height_auto && y.image_ext > 0) sy = (x.image_ext / *g.ratio) / y.image_ext;
    if (ry && !rx && g.width_auto && x.image_ext > 0) sx = (y.image_ext * *g.ratio) / x.image_ext;
  }
  const size tile{x.image_ext * sx, y.image_ext * sy};
  // Keeping the ratio can shrink the other side of a very wide or very
  // tall image far below the threshold; such a tile is drawn as little as
  // any other tile that small, rather than as a pattern whose step a reader
  // would have to repeat millions of times (or that writes as 0).
  // A step or tile that is not finite (from hostile sizes or ratios) has
  // no pattern a file can hold either.
  const auto drawable = [](double v) { return v >= min_tile && std::isfinite(v); };
  if (!drawable(tile.width) || !drawable(tile.height) || !drawable(x.step * sx) || !drawable(y.step * sy))
    return draw_nothing{};
  // In y the grid origin sits one spacing above the area's top, so that the
  // first image, at the bottom of its cell, has its top at the top.
  double origin_y = -y.origin;
  if (g.repeat.vertical == rs::space && y.count >= 2) origin_y = p.y + (y.step - y.image_ext);
  const double left = x.fill_start, top = -y.fill_start;
  const double right = left + (x.repeating ? x.fill_ext : tile.width);
  const double bottom = top - (y.repeating ? y.fill_ext : tile.height);
  return draw_tiled_bg{{x.origin, origin_y}, {x.step * sx, y.step * sy}, tile, {top, bottom, left, right}};
}

}  // namespace zelvar::writepdf::background
