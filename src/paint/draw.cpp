#include "paint/draw.h"

#include <cmath>

#include "base/abort.h"
#include "geom/bezier.h"
#include "pdf/object.h"

namespace zelvar::writepdf::draw {

namespace {

gir::graphics_object op(gir::graphics_state_op o) { return gir::graphics_state{std::move(o)}; }

gir::graphics_object set_dash(std::vector<double> array, double phase) {
  return op(gir::set_line_dash{pdf::content::stroke_dash{std::move(array), pdf::number_from_float(phase)}});
}

gir::graphics_object reset_dash() { return op(gir::set_line_dash{pdf::content::stroke_dash{{}, pdf::number::of_int(0)}}); }

// The remainder of offset by a period, 0 when there is no period.
double phase_of(double offset, double period) {
  if (!(period > 0) || !std::isfinite(offset) || !std::isfinite(period)) return 0;
  return std::fmod(offset, period);
}

double resolve(const css::box::radius0& r, double size) {
  if (auto* l = std::get_if<css::box::radius_length>(&r)) return l->value;
  if (auto* p = std::get_if<css::box::radius_percent>(&r)) return p->value * size / 100;
  const auto& pl = std::get<css::box::radius_percent_plus_length>(r);
  return std::max(0.0, pl.percent * size / 100 + pl.length);
}

double spread_radius(double r, double spread) {
  double k = 1;
  if (spread != 0 && spread > r) {
    // Shadow spread on a rounded corner: a small radius grows less than the
    // spread, so a sharp corner stays sharp.
    const double q = r / spread - 1;
    k = 1 + q * q * q;
  }
  return std::max(0.0, r + k * spread);
}

}  // namespace

double fit_gap(double L, double dash, double gap) {
  const double P = dash + gap;
  if (!(P > 0) || !std::isfinite(L)) return gap;
  const double n = std::floor((L - dash) / P);
  if (!(n >= 1)) return gap;
  return gap + (L - dash - P * n) / n;
}

namespace {

// The constant settings of every stroke style and every stroke's dash
// reset: one node each, shared by every stroke drawn (drawings are
// immutable and share their nodes freely), rather than made again for each
// line. Never freed: they outlive the threads' node stores.
const gir::graphics_object& shared_node(gir::graphics_state_op o) {
  return *new gir::graphics_object(op(std::move(o)));
}
const gir::graphics_object& butt_cap() {
  static const gir::graphics_object& n = shared_node(gir::set_line_cap{pdf::content::stroke_linecap::butt});
  return n;
}
const gir::graphics_object& round_cap() {
  static const gir::graphics_object& n = shared_node(gir::set_line_cap{pdf::content::stroke_linecap::round});
  return n;
}
const gir::graphics_object& miter_join() {
  static const gir::graphics_object& n = shared_node(gir::set_line_join{pdf::content::stroke_linejoin::miter});
  return n;
}
const gir::graphics_object& solid_dash() {
  static const gir::graphics_object& n =
      shared_node(gir::set_line_dash{pdf::content::stroke_dash{{}, pdf::number_from_float(0)}});
  return n;
}
const gir::graphics_object& dash_reset() {
  static const gir::graphics_object& n =
      shared_node(gir::set_line_dash{pdf::content::stroke_dash{{}, pdf::number::of_int(0)}});
  return n;
}

}  // namespace

void append_stroke_styled(stroke_line_style style, std::vector<gir::subpath> subpaths, double w, double L,
                          double offset, std::vector<gir::graphics_object>& out) {
  out.push_back(op(gir::set_line_width{w}));
  switch (style) {
    case stroke_line_style::solid:
      out.push_back(butt_cap());
      out.push_back(miter_join());
      out.push_back(solid_dash());
      break;
    case stroke_line_style::dashed: {
      const double g = fit_gap(L, 3 * w, 2 * w);
      out.push_back(butt_cap());
      out.push_back(miter_join());
      out.push_back(set_dash({3 * w, g}, phase_of(offset, 3 * w + g)));
      break;
    }
    case stroke_line_style::dotted: {
      const double g = fit_gap(L, 0, 2 * w);
      out.push_back(round_cap());
      out.push_back(gir::empty());
      out.push_back(set_dash({0, g}, phase_of(offset, g)));
      // The dot at the far end of L must fall inside the path.
      for (gir::subpath& s : subpaths) s = extend_subpath_end(s, w / 2);
      break;
    }
  }
  out.push_back(gir::path_object{std::move(subpaths), std::nullopt, gir::path_paint_op::stroke});
  out.push_back(dash_reset());
}

gir::graphics_object stroke_styled(stroke_line_style style, const std::vector<gir::subpath>& subpaths, double w,
                                   double L, double offset) {
  std::vector<gir::graphics_object> children;
  children.reserve(6);
  append_stroke_styled(style, subpaths, w, L, offset, children);
  return gir::compound{std::move(children)};
}

gir::graphics_object dash_equal_stroke(const gir::subpath& s, double w) {
  return gir::compound{{op(gir::set_line_width{w}), op(gir::set_line_cap{pdf::content::stroke_linecap::butt}),
                        set_dash({w}, 0), gir::stroke_path({s}), reset_dash()}};
}

gir::subpath make_circle_subpath(point c, double r) {
  const std::vector<point> p = ellipse::ellipse_points(c, r, r);
  if (p.size() != 13) abort::abort("make_circle_subpath: 13 points required.");
  return gir::moveto{p[0], gir::segments{{gir::curveto{p[1], p[2], p[3]}, gir::curveto{p[4], p[5], p[6]},
                                          gir::curveto{p[7], p[8], p[9]}, gir::curveto{p[10], p[11], p[12]}},
                                         false}};
}

std::pair<double, double> corner_radii(const css::box::radius& r, double W, double H, double spread) {
  return {spread_radius(resolve(r.horizontal_r, W), spread), spread_radius(resolve(r.vertical_r, H), spread)};
}

namespace {

// Whether every corner has one radius of a zero length or percentage, and
// with it no arc: such a radius comes out 0 whatever the box's size and the
// spread (a NaN size or spread included: the radius is then clamped to 0),
// and is still 0 after the shrinking in corner_arcs.
bool all_square(const css::box::borders& b) {
  for (const css::box::radius* r : {&b.borders_border_top_left_radius, &b.borders_border_top_right_radius,
                                    &b.borders_border_bottom_right_radius, &b.borders_border_bottom_left_radius})
    if (!css::box::radius_is_zero(*r)) return false;
  return true;
}

}  // namespace

std::array<std::optional<ellipse::c_curve>, 4> corner_arcs(const css::box::borders& b, const corners& o, double W,
                                                           double H, double spread, const corners& i) {
  // Nearly every box has square corners, and a bordered one asks for its
  // arcs once for each of the rectangles its sides are drawn between. A
  // corner with a radius 0 gets no arc below however its other radius
  // shrinks the others, so when every corner has one, none is worked out.
  if (all_square(b)) return {};
  auto [gx, gy] = corner_radii(b.borders_border_top_left_radius, W, H, spread);
  auto [lx, ly] = corner_radii(b.borders_border_top_right_radius, W, H, spread);
  auto [mx, my] = corner_radii(b.borders_border_bottom_right_radius, W, H, spread);
  auto [vx, vy] = corner_radii(b.borders_border_bottom_left_radius, W, H, spread);
  // Radii that together overrun a side shrink in one proportion.
  double f = 1;
  auto ratio = [&](double size, double r1, double r2) {
    if (r1 > 0 || r2 > 0) f = std::min(f, size / (r1 + r2));
  };
  ratio(W, gx, lx);
  ratio(H, ly, my);
  ratio(W, mx, vx);
  ratio(H, gy, vy);
  if (f < 1) {
    for (double* r : {&gx, &gy, &lx, &ly, &mx, &my, &vx, &vy}) *r *= f;
  }
  auto arc = [](double rx, double ry, point centre, double rx2, double ry2,
                ellipse::ellipse_quadrant q) -> std::optional<ellipse::c_curve> {
    if (!(rx > 0) && !(ry > 0)) return std::nullopt;
    if (!(rx2 > 0) || !(ry2 > 0)) return std::nullopt;
    return ellipse::make_ellipse(centre, q, rx2, ry2);
  };
  using Q = ellipse::ellipse_quadrant;
  return {arc(gx, gy, {o.tl.x + gx, o.tl.y - gy}, gx - std::abs(o.tl.x - i.tl.x), gy - std::abs(o.tl.y - i.tl.y),
              Q::top_left),
          arc(lx, ly, {o.tr.x - lx, o.tr.y - ly}, lx - std::abs(o.tr.x - i.tr.x), ly - std::abs(o.tr.y - i.tr.y),
              Q::top_right),
          arc(mx, my, {o.br.x - mx, o.br.y + my}, mx - std::abs(o.br.x - i.br.x), my - std::abs(o.br.y - i.br.y),
              Q::bottom_right),
          arc(vx, vy, {o.bl.x + vx, o.bl.y + vy}, vx - std::abs(o.bl.x - i.bl.x), vy - std::abs(o.bl.y - i.bl.y),
              Q::bottom_left)};
}

gir::subpath rounded_rect(const css::box::borders& b, const corners& outer, double W, double H, double spread,
                          const corners& inner) {
  auto arcs = corner_arcs(b, outer, W, H, spread, inner);
  if (!arcs[0] && !arcs[1] && !arcs[2] && !arcs[3])
    return gir::rect{inner.bl, inner.tr.x - inner.bl.x, inner.tr.y - inner.bl.y};
  const point corner[4] = {inner.tl, inner.tr, inner.br, inner.bl};
  std::vector<gir::path_segment_op> ops;
  const point start = arcs[0] ? arcs[0]->start : inner.tl;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) ops.push_back(gir::lineto{arcs[k] ? arcs[k]->start : corner[k]});
    if (arcs[k]) ops.push_back(gir::curveto{arcs[k]->control_a, arcs[k]->control_b, arcs[k]->end});
  }
  return gir::moveto{start, gir::segments{std::move(ops), true}};
}

gir::subpath extend_subpath_end(const gir::subpath& s, double d) {
  const auto* m = std::get_if<gir::moveto>(&s);
  if (!m) return s;
  const auto* segs = std::get_if<gir::segments>(&m->segs);
  if (!segs || segs->closepath || segs->ops.empty()) return s;
  point p = m->start;
  if (segs->ops.size() > 1) {
    const auto& before = segs->ops[segs->ops.size() - 2];
    p = std::holds_alternative<gir::lineto>(before) ? std::get<gir::lineto>(before).to
                                                    : std::get<gir::curveto>(before).end;
  }
  gir::segments out = *segs;
  auto& last = out.ops.back();
  if (auto* l = std::get_if<gir::lineto>(&last)) {
    point e = l->to;
    if (e == p) return s;
    if (std::abs(e.y - p.y) <= 1e-4)
      e.x += e.x > p.x ? d : -d;
    else if (std::abs(e.x - p.x) <= 1e-4)
      e.y += e.y > p.y ? d : -d;
    else
      return s;
    l->to = e;
  } else {
    auto& c = std::get<gir::curveto>(last);
    const double len = bezier::total_arclength(bezier::arclengths(bezier::coeffs_from_points(p, c.control1, c.control2, c.end)));
    if (!(len > 0) || !std::isfinite(len)) return s;
    // Splitting past t = 1 extrapolates the curve beyond its end.
    auto [first, rest] = bezier::split_at({p, c.control1, c.control2, c.end}, 1 + d / len);
    (void)rest;
    c = gir::curveto{first[1], first[2], first[3]};
  }
  return gir::moveto{m->start, std::move(out)};
}

}  // namespace zelvar::writepdf::draw
