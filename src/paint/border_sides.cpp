// One border side from its record: what each line style paints, how the
// side ends at a corner (diagonal clip, fitted dashes, shrinking dots), and
// the merging of adjacent sides into one shape.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/bezier.h"
#include "paint/border.h"

namespace zelvar::writepdf::border {

namespace {

using css::box::line_style;

bool horizontal(which_border w) { return w == which_border::top_border || w == which_border::bottom_border; }
bool top_or_left(which_border w) { return w == which_border::top_border || w == which_border::left_border; }

struct line {
  point a, b;
};

// Where the two corner diagonals meet; none when they are parallel.
std::optional<point> apex_of(const line& l1, const line& l2) {
  // A vertical line has no slope, so it is singled out first; a line whose two points coincide
  // counts as vertical too. For (0,0)-(10,-10) and (100,0)-(90,-10) the slopes are -1 and 1, the
  // intercepts 0 and -100, and the lines meet at (50,-50).
  const bool v1 = l1.a.x == l1.b.x, v2 = l2.a.x == l2.b.x;
  if (v1 && v2) return std::nullopt;
  double m1 = 0, c1 = 0, m2 = 0, c2 = 0;
  if (!v1) m1 = (l1.b.y - l1.a.y) / (l1.b.x - l1.a.x), c1 = l1.a.y - m1 * l1.a.x;
  if (!v2) m2 = (l2.b.y - l2.a.y) / (l2.b.x - l2.a.x), c2 = l2.a.y - m2 * l2.a.x;
  if (v1) return point{l1.a.x, m2 * l1.a.x + c2};
  if (v2) return point{l2.a.x, m1 * l2.a.x + c1};
  // The negated test also turns away a NaN difference.
  if (!(std::abs(m1 - m2) > 0)) return std::nullopt;
  const double x = (c2 - c1) / (m1 - m2);
  return point{x, m1 * x + c1};
}

ellipse::c_curve reversed(const ellipse::c_curve& c) { return {c.end, c.control_b, c.control_a, c.start}; }

struct shades {
  paint_color light, dark;
};

// If either shade fails to convert, both become the plain colour and a bevelled style paints flat.
shades shades_of(metadata::color_options opts, const border_params& r) {
  auto light = maybe_pdf_color(opts, css::color::lighten_color(r.color));
  auto dark = maybe_pdf_color(opts, css::color::darken_color(r.color));
  if (!light || !dark) return {r.pdf_color, r.pdf_color};
  return {*light, *dark};
}

draw_border_shape filled(const paint_color& c, draw_border_path p) { return {c, fill{}, std::move(p), {}}; }

point ops_point(const border_path_op& o) {
  if (auto* l = std::get_if<bp_lineto>(&o)) return l->to;
  return std::get<bp_curveto>(o).end;
}

bool near(point a, point b) { return std::abs(a.x - b.x) <= 1e-10 && std::abs(a.y - b.y) <= 1e-10; }

// Whether list `ops` ends in a line to the end point of the first op of
// `next`.
bool ends_where_next_begins(const std::vector<border_path_op>& ops, const std::vector<border_path_op>& next) {
  if (ops.empty() || next.empty()) return false;
  // A list ending in a curve never matches, because merge_shapes drops the last op and may drop
  // only a line.
  const auto* l = std::get_if<bp_lineto>(&ops.back());
  return l && near(l->to, ops_point(next.front()));
}

// A dotted ring round a corner of radius R holds about R / h dots; past this
// many a hostile radius would only cost time and memory.
constexpr std::size_t max_corner_dots = 10000;

}  // namespace

std::optional<paint_color> maybe_pdf_color(metadata::color_options opts, const css::color::color& c) {
  return writepdf::paint_color::css_to_pdf_color(opts, c);
}

// Sets dots along Q, each with the radius that reaches across to P, so they shrink as the border
// narrows. Both curves must start at the straight part of the side, where the half thickness is h.
// Gives none when the first dot cannot be placed; a later failure just ends the row.
std::optional<std::vector<circle>> corner_dots(const ellipse::c_curve& P, const ellipse::c_curve& Q, double h) {
  const auto qc = bezier::coeffs_from_points(Q.start, Q.control_a, Q.control_b, Q.end);
  const auto pc = bezier::coeffs_from_points(P.start, P.control_a, P.control_b, P.end);
  const auto table = bezier::arclengths(qc);
  struct probe {
    point at;
    double r;
  };
  // Cuts P with the normal to Q at arc length s and takes the distance between the two points as
  // the radius. Anything but exactly one crossing leaves it undecided.
  auto radius = [&](double s) -> std::optional<probe> {
    auto t = bezier::search_arclength(table, s);
    if (!t) return std::nullopt;
    const point q = bezier::point_at(qc, *t);
    const auto tan = bezier::tangent_at(qc, *t);
    const double a = std::atan2(tan.y, tan.x) - std::numbers::pi / 2;
    const auto ts = bezier::line_crossings(pc, q, point{q.x + std::cos(a), q.y + std::sin(a)});
    if (ts.size() != 1) return std::nullopt;
    const point p = bezier::point_at(pc, ts.front());
    const double r = std::hypot(p.x - q.x, p.y - q.y);
    if (!std::isfinite(r)) return std::nullopt;
    return probe{q, r};
  };
  auto r0 = radius(4 * h);
  if (!r0) return std::nullopt;
  // A dot's place depends on its radius and the radius on its place, so the radius is first
  // sampled 4h along. With h = 1 and a sample of 1 the centre lands at 4, the same step of two
  // widths as in the dotted stroke.
  double pos = 2 * (r0->r + h);
  auto first = radius(pos);
  if (!first || first->r < 0.125) return std::nullopt;
  std::vector<circle> dots{{first->at, first->r}};
  double rk = first->r;
  // Centres lie twice the sum of the sampled and the last radius apart: from radius 1 at 4, a
  // sample of 0.5 at 8 puts the next dot at 4 + 2 * 1.5 = 7. Steps shrink with the radius, so the
  // least radius of 0.125 also keeps them from dwindling to nothing.
  while (dots.size() < max_corner_dots) {
    auto next_probe = radius(pos + 4 * rk);
    if (!next_probe) break;
    pos += 2 * (rk + next_probe->r);
    auto next = radius(pos);
    if (!next || next->r < 0.125) break;
    dots.push_back({next->at, next->r});
    rk = next->r;
  }
  return dots;
}

std::optional<draw_border_info> side_info(metadata::color_options opts, const border_params& r, bool start_joined,
                                          bool end_joined) {
  const line_style style = r.line_style;

  // The corner diagonals: from each outer corner to the inner one.
  const auto apex = apex_of({r.out.start, r.in.start}, {r.out.end, r.in.end});
  std::optional<gir::subpath> corner_clip;
  bool start_shared = false, end_shared = false;
  if ((r.out.start_arc || r.out.end_arc) && apex) {
    // The clip reaches to the apex, not just to the inner edge, because a rounded inner corner
    // bends further into the box than that edge.
    corner_clip = gir::moveto{
        r.out.start,
        gir::segments{{gir::lineto{r.out.end}, gir::lineto{r.in.end}, gir::lineto{*apex}, gir::lineto{r.in.start}},
                      true}};
    if (style != line_style::dotted) {
      // A neighbour of width 0 leaves the diagonal straight across: nothing
      // of the arc belongs to it.
      start_shared = horizontal(r.which) ? apex->x != r.out.start.x : apex->y != r.out.start.y;
      end_shared = horizontal(r.which) ? apex->x != r.out.end.x : apex->y != r.out.end.y;
    }
  }

  auto edge = [&](const border_path& a, const border_path& b) { return edge_path(r.which, a, b); };
  const bool tl = top_or_left(r.which);
  // Solid returns this as it stands: the whole band in the plain colour. Later cases replace the
  // shape.
  draw_border_info info{style, corner_clip, filled(r.pdf_color, edge(r.out, r.in)), std::nullopt};
  switch (style) {
    case line_style::none:
    case line_style::hidden: return std::nullopt;
    case line_style::solid: return info;
    case line_style::inset:
    case line_style::outset: {
      const shades s = shades_of(opts, r);
      // Inset is dark on top and left and light on the other two; outset is the reverse. For
      // outset at the top, false == true gives light.
      const bool dark = (style == line_style::inset) == tl;
      info.border_shape1 = filled(dark ? s.dark : s.light, edge(r.out, r.in));
      return info;
    }
    case line_style::groove:
    case line_style::ridge: {
      const shades s = shades_of(opts, r);
      // The two halves of the band take opposite shades: a groove's top is dark outside and light
      // inside, its bottom the other way round, and a ridge swaps both.
      const bool outer_dark = (style == line_style::groove) == tl;
      info.border_shape1 = filled(outer_dark ? s.dark : s.light, edge(r.out, r.mid));
      info.border_shape2 = filled(outer_dark ? s.light : s.dark, edge(r.mid, r.in));
      return info;
    }
    case line_style::double_:
      info.border_shape1 = filled(r.pdf_color, edge(r.out, r.double1));
      info.border_shape2 = filled(r.pdf_color, edge(r.double2, r.in));
      return info;
    case line_style::dashed:
    case line_style::dotted: break;
  }

  // Dashed and dotted: a stroke along the middle line.
  if (!r.mid.start_arc && !r.mid.end_arc) {
    const bool straight = horizontal(r.which) ? (r.out.start.x == r.in.start.x && r.out.end.x == r.in.end.x)
                                              : (r.out.start.y == r.in.start.y && r.out.end.y == r.in.end.y);
    if (!r.out.start_arc && !r.out.end_arc && straight)
      info.border_clip.reset();
    else
      info.border_clip = convert_border_path_to_subpath(edge(r.out, r.in));
  }

  std::vector<border_path_op> ops;
  // The path runs through the start arc, along the side and through the end arc, so the dashes
  // follow the corners. draw_shape later fits the gaps to the path's length.
  if (style == line_style::dashed) {
    if (const auto& a = r.mid.start_arc) {
      ops.push_back(bp_lineto{a->start});
      ops.push_back(bp_curveto{a->control_a, a->control_b, a->end, start_shared});
    } else {
      ops.push_back(bp_lineto{r.start});
    }
    if (const auto& b = r.mid.end_arc) {
      ops.push_back(bp_lineto{b->start});
      ops.push_back(bp_curveto{b->control_a, b->control_b, b->end, end_shared});
    } else {
      ops.push_back(bp_lineto{r.end});
    }
    info.border_shape1 = {r.pdf_color, stroke{draw::stroke_line_style::dashed, r.thick}, open_path{std::move(ops)}, {}};
    return info;
  }

  const double h = r.thick / 2;
  // Copies, since the arcs may be replaced by split ones. Both curves are split with the same
  // apex, so that corner_dots compares matching pieces.
  border_path out = r.out, mid = r.mid;
  if (apex) {
    out = split_arcs_at_corners(r.out.start, r.out.end, *apex, r.out);
    mid = split_arcs_at_corners(r.out.start, r.out.end, *apex, r.mid);
  }
  bool start_dots = false, end_dots = false;
  if (const auto& a = mid.start_arc) {
    // When the neighbour's middle line curves here too, the stroke runs round the arc. Otherwise
    // it stops where the arc meets the straight part, and corner_dots fills the corner.
    if (start_joined) {
      ops.push_back(bp_lineto{a->start});
      ops.push_back(bp_curveto{a->control_a, a->control_b, a->end, false});
    } else {
      ops.push_back(bp_lineto{a->end});
      start_dots = true;
    }
  } else {
    // Dots are centred on the path's ends, so each end moves in by half the thickness. From (0,0)
    // to (100,0) with a thickness of 4, the centres run from x = 2 to x = 98.
    const double t = std::atan2(r.end.y - r.start.y, r.end.x - r.start.x);
    ops.push_back(bp_lineto{{r.start.x + h * std::cos(t), r.start.y + h * std::sin(t)}});
  }
  if (const auto& b = mid.end_arc) {
    if (end_joined) {
      ops.push_back(bp_lineto{b->start});
      ops.push_back(bp_curveto{b->control_a, b->control_b, b->end, false});
    } else {
      ops.push_back(bp_lineto{b->start});
      end_dots = true;
    }
  } else {
    const double t = std::atan2(r.start.y - r.end.y, r.start.x - r.end.x);
    ops.push_back(bp_lineto{{r.end.x + h * std::cos(t), r.end.y + h * std::sin(t)}});
  }
  std::vector<circle> dots;
  // corner_dots walks away from the straight part, while the start arc leads towards it, so both
  // curves are turned round; the end arcs already run the right way.
  if (start_dots && out.start_arc && mid.start_arc)
    if (auto d = corner_dots(reversed(*out.start_arc), reversed(*mid.start_arc), h)) dots = std::move(*d);
  if (end_dots && out.end_arc && mid.end_arc)
    if (auto d = corner_dots(*out.end_arc, *mid.end_arc, h)) dots.insert(dots.end(), d->begin(), d->end());
  info.border_shape1 = {r.pdf_color, stroke{draw::stroke_line_style::dotted, r.thick}, open_path{std::move(ops)},
                        std::move(dots)};
  return info;
}

// Joins b to the end of a, so the argument order matters. Both edge lists run from a towards b,
// which is why one test serves outgoing and incoming.
std::optional<draw_border_shape> merge_shapes(const draw_border_shape& a, const draw_border_shape& b) {
  if (!a.shape_dots.empty() || !b.shape_dots.empty()) return std::nullopt;
  if (!(a.shape_color == b.shape_color) || !(a.shape_fill_or_stroke == b.shape_fill_or_stroke)) return std::nullopt;
  const auto* pa = std::get_if<closed_path>(&a.shape_path);
  const auto* pb = std::get_if<closed_path>(&b.shape_path);
  if (!pa || !pb) return std::nullopt;
  if (!ends_where_next_begins(pa->outgoing, pb->outgoing) || !ends_where_next_begins(pa->incoming, pb->incoming))
    return std::nullopt;
  closed_path m;
  // The last line of a goes because b begins at the same corner: (0,100), (100,100) and (100,100),
  // (100,0) become (0,100), (100,100), (100,0).
  m.outgoing.assign(pa->outgoing.begin(), pa->outgoing.end() - 1);
  m.outgoing.insert(m.outgoing.end(), pb->outgoing.begin(), pb->outgoing.end());
  m.incoming.assign(pa->incoming.begin(), pa->incoming.end() - 1);
  m.incoming.insert(m.incoming.end(), pb->incoming.begin(), pb->incoming.end());
  return draw_border_shape{a.shape_color, a.shape_fill_or_stroke, std::move(m), {}};
}

namespace {

// Sides follow one another clockwise, so a side's start corner is the end corner of the one
// before.
which_border side_before(which_border w) {
  switch (w) {
    case which_border::top_border: return which_border::left_border;
    case which_border::right_border: return which_border::top_border;
    case which_border::bottom_border: return which_border::right_border;
    case which_border::left_border: return which_border::bottom_border;
  }
  return w;
}
which_border side_after(which_border w) {
  switch (w) {
    case which_border::left_border: return which_border::top_border;
    case which_border::top_border: return which_border::right_border;
    case which_border::right_border: return which_border::bottom_border;
    case which_border::bottom_border: return which_border::left_border;
  }
  return w;
}

// Here i must come before h. A clip is cut for one side alone, so a clipped side stays single, and
// two-part styles merge only when both parts do.
std::optional<draw_border_info> merge_infos(const draw_border_info& i, const draw_border_info& h) {
  if (i.border_clip || h.border_clip || i.border_line_style != h.border_line_style) return std::nullopt;
  auto s1 = merge_shapes(i.border_shape1, h.border_shape1);
  if (!s1) return std::nullopt;
  std::optional<draw_border_shape> s2;
  if (i.border_shape2 && h.border_shape2) {
    s2 = merge_shapes(*i.border_shape2, *h.border_shape2);
    if (!s2) return std::nullopt;
  } else if (i.border_shape2 || h.border_shape2) {
    return std::nullopt;
  }
  return draw_border_info{i.border_line_style, std::nullopt, std::move(*s1), std::move(s2)};
}

}  // namespace

std::vector<draw_border_info> side_infos(metadata::color_options opts, const std::vector<border_params>& records) {
  // The first record of each side stands for that side's neighbours.
  std::array<const border_params*, 4> first_of{};
  for (const border_params& r : records) {
    // The enum value is the index, so which_border must stay within 0 to 3. The slots point into
    // records.
    auto& slot = first_of[static_cast<std::size_t>(r.which)];
    if (!slot) slot = &r;
  }
  // Built from the back, so the list is held reversed: back() is the head.
  std::vector<draw_border_info> rev;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const border_params& r = *it;
    bool start_joined = false, end_joined = false;
    if (r.mid.start_arc) {
      // A side without a record leaves a null slot and counts as not joined.
      const border_params* p = first_of[static_cast<std::size_t>(side_before(r.which))];
      start_joined = p && p->mid.end_arc.has_value();
    }
    if (r.mid.end_arc) {
      const border_params* n = first_of[static_cast<std::size_t>(side_after(r.which))];
      end_joined = n && n->mid.start_arc.has_value();
    }
    auto info = side_info(opts, r, start_joined, end_joined);
    // After a skipped side, back() is no longer the next side round; the end point test in
    // merge_shapes then decides whether the two may join.
    if (!info) continue;
    if (!rev.empty()) {
      // This record precedes back(), hence the argument order. For solid top, right and bottom in
      // one colour, bottom is pushed, right joins it, then top joins the pair. The list is not
      // treated as a ring: its two ends are not tried against each other.
      if (auto m = merge_infos(*info, rev.back())) {
        rev.back() = std::move(*m);
        continue;
      }
    }
    rev.push_back(std::move(*info));
  }
  // Turned round in place: a list made from its reverse copied every
  // side's shapes and their paths.
  std::reverse(rev.begin(), rev.end());
  return rev;
}

gir::graphics_object draw_shape(gir::conversion conv, const draw_border_shape& shape) {
  gir::graphics_object d;
  if (auto* s = std::get_if<stroke>(&shape.shape_fill_or_stroke)) {
    // Only an open path gets its pattern fitted; with a length of 0, fit_gap keeps the plain gap.
    const double L = std::holds_alternative<open_path>(shape.shape_path) ? border_path_length(shape.shape_path) : 0;
    d = gir::append(writepdf::paint_color::stroke_color_object(shape.shape_color, conv),
                    draw::stroke_styled(s->style, {convert_border_path_to_subpath(shape.shape_path)}, s->width, L, 0));
  } else {
    d = gir::append(writepdf::paint_color::fill_color_object(shape.shape_color, conv),
                    gir::fill_nonzero_path({convert_border_path_to_subpath(shape.shape_path)}));
  }
  if (shape.shape_dots.empty()) return d;
  std::vector<gir::subpath> circles;
  circles.reserve(shape.shape_dots.size());
  for (const circle& c : shape.shape_dots) circles.push_back(draw::make_circle_subpath(c.centre, c.radius));
  // The dots need the fill colour, which a stroked shape has not set.
  return gir::append(gir::append(writepdf::paint_color::fill_color_object(shape.shape_color, conv), gir::fill_nonzero_path(circles)),
                     d);
}

gir::graphics_object draw_info(gir::conversion conv, const draw_border_info& info) {
  gir::graphics_object d = draw_shape(conv, info.border_shape1);
  if (info.border_shape2) d = gir::append(d, draw_shape(conv, *info.border_shape2));
  if (!info.border_clip) return d;
  // The clip must precede the drawing it limits, and only restoring the graphics state lifts it,
  // so both sit inside one save.
  return gir::save(gir::append(gir::path_object{{*info.border_clip}, gir::clip_path_op::modify_clip_path_evenodd,
                                                gir::path_paint_op::nop},
                               d));
}

}  // namespace zelvar::writepdf::border
