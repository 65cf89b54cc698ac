/*
 * Measures a subpath by walking its segments once and widening two device-space boxes on the way.
 * subpath_bbox reduces rectangles and bare movetos to line segments, seeds both boxes with the
 * start point and runs add_segment over the operations in order. The state passed along supplies
 * the neighbours that joins need, and caps or the closing join wait until the end of the path is
 * known. Joins and caps are built in user space, where the pen is round, and transformed last;
 * curves are measured in device space.
 */
#include "geom/gir_path_bbox.h"

#include <cmath>
#include <tuple>

namespace zelvar::gir_path_bbox {

using matrix::vec;
using pdf::content::stroke_linecap;
using pdf::content::stroke_linejoin;

namespace {

point last_point(const subpath_state& s) {
  switch (s.index()) {
    case 0: return std::get<state::first>(s).p0;
    case 1: return std::get<state::second>(s).p1;
    case 2: return std::get<state::third>(s).p2;
    default: return std::get<state::fourth_plus>(s).q2;
  }
}

// Absent while only one distinct point is known, which is how add_segment knows that there is no
// corner to join yet.
std::optional<point> point_before_last(const subpath_state& s) {
  switch (s.index()) {
    case 0: return std::nullopt;
    case 1: return std::get<state::second>(s).p0;
    case 2: return std::get<state::third>(s).p1;
    default: return std::get<state::fourth_plus>(s).q1;
  }
}

point plus(point p, vec v) { return matrix::point_add(p, v); }
vec times(vec v, double k) { return matrix::vec_scale(v, k); }
vec unit_or_zero(vec v) { return matrix::normalise_vec(v).value_or(vec{0, 0}); }

bbox add_device(const path_bbox_gs& gs, point user, const bbox& b) {
  return gir_bbox::add_transformed_point(gs.ctm, user, b);
}

// A limit below 1 (or none at all) has no miter angle; 1 makes every join a
// bevel.
double effective_miter_limit(double m) { return m >= 1 ? m : 1; }

}  // namespace

bool same_point(point p, point q) {
  // Different rounded values lie about 0.0001 apart, which squares to 1e-8, far above the
  // threshold. So only points with equal rounded coordinates match: 1.00001 and 1.00004 do, 1.0000
  // and 1.0001 do not.
  const double dx = pdf::round_to_4_places(p.x) - pdf::round_to_4_places(q.x);
  const double dy = pdf::round_to_4_places(p.y) - pdf::round_to_4_places(q.y);
  return dx * dx + dy * dy < 2.220446049250313e-16;
}

subpath_state push_point(point p, const subpath_state& s) {
  if (same_point(p, last_point(s))) return s;
  switch (s.index()) {
    case 0: return state::second{std::get<state::first>(s).p0, p};
    case 1: {
      const auto& t = std::get<state::second>(s);
      return state::third{t.p0, t.p1, p};
    }
    case 2: {
      const auto& t = std::get<state::third>(s);
      return state::fourth_plus{t.p0, t.p1, t.p2, p};
    }
    default: {
      const auto& t = std::get<state::fourth_plus>(s);
      // From here on p0 and p1 stay fixed for the start cap or closing join, and only the trailing
      // pair shifts along.
      return state::fourth_plus{t.p0, t.p1, t.q2, p};
    }
  }
}

bbox add_pen_square(const path_bbox_gs& gs, point p, const bbox& box) {
  const point c = matrix::transform_point(gs.ctm, p);
  // The extents are device offsets for a pen of radius 1, so scaling them by half the width gives
  // the box of the pen's square. With width 2 and a matrix that scales by 3, the box reaches 3 to
  // each side of the centre.
  const auto [lo, hi] = gir_bbox::unit_square_extents(gs.ctm);
  const double r = gs.line_width / 2;
  return gir_bbox::add_point(plus(c, times(hi, r)), gir_bbox::add_point(plus(c, times(lo, r)), box));
}

bbox add_cap(const path_bbox_gs& gs, point e, point q, bool square, const bbox& box) {
  const double r = gs.line_width / 2;
  // u points from the end e into the path, so a square cap moves by -r, outwards. For e = (0, 0),
  // q = (10, 0) and width 2 the corners are (-1, 1) and (-1, -1); a butt cap gives (0, 1) and (0,
  // -1).
  const vec u = unit_or_zero(matrix::point_sub(q, e));
  const point e2 = square ? plus(e, times(u, -r)) : e;
  const vec n{-u.y, u.x};
  return add_device(gs, plus(e2, times(n, r)), add_device(gs, plus(e2, times(n, -r)), box));
}

// Widens the box by the outer side of the corner at b on the way from a to c. The inner side needs
// nothing, as it lies within the outline of the two segments.
bbox add_join(const path_bbox_gs& gs, point a, point b, point c, const bbox& box) {
  using line_intersection::intersect_lines;
  const double r = gs.line_width / 2;
  const vec u1 = unit_or_zero(matrix::point_sub(a, b));
  // u1 points backwards along the path and u2 forwards, so the two normals are turned in opposite
  // senses to end up on the same side of travel, the left in a y-up plane.
  const vec n1{u1.y, -u1.x};
  const vec u2 = unit_or_zero(matrix::point_sub(c, b));
  const vec n2{-u2.y, u2.x};
  const double k = matrix::vec_cross(matrix::point_sub(c, a), matrix::point_sub(b, a));
  if (k == 0) {
    // The points are collinear. A dot product that is not positive means the path runs straight on
    // through b, so there is no corner to add.
    if (matrix::vec_dot(matrix::point_sub(a, b), matrix::point_sub(c, b)) <= 0) return box;
    // The path reverses at b: the butt end of the pen, or the half-disc of a
    // round join beyond it.
    const vec back = gs.line_join == stroke_linejoin::round ? times(u2, -r) : vec{0, 0};
    return add_device(gs, plus(plus(b, times(n2, r)), back),
                      add_device(gs, plus(plus(b, times(n2, -r)), back), box));
  }
  if (!(k == k)) return box;  // a NaN point: nothing to add
  // k is negative for a left turn, and the sign then puts the offsets on the right, the outer
  // side. For a = (0, 0), b = (10, 0), c = (10, 10) and r = 1, k is -100, b1 is (10, -1) and b2 is
  // (11, 0).
  const double s = k < 0 ? -1 : 1;
  const point a1 = plus(a, times(n1, s * r)), b1 = plus(b, times(n1, s * r));
  const point b2 = plus(b, times(n2, s * r)), c2 = plus(c, times(n2, s * r));
  if (gs.line_join == stroke_linejoin::miter) {
    // The limit becomes the smallest angle between the segments that still gets a miter: a limit
    // of 10 gives 2 * asin(0.1), about 0.2 radians or 11.5 degrees. Sharper corners fall through
    // to the bevel at the end.
    const double limit = 2 * std::asin(1 / effective_miter_limit(gs.miter_limit));
    const auto theta = matrix::vec_angle_between(matrix::point_sub(a, b), matrix::point_sub(c, b));
    if (theta && *theta >= limit) {
      const auto tip = intersect_lines(a1, b1, c2, b2);
      // The tip must lie beyond the ends of the offset edges. In the right-angle example it is
      // (11, -1), one unit past both b1 and b2.
      if (tip && !tip->within) return add_device(gs, tip->at, box);
    }
  } else if (gs.line_join == stroke_linejoin::round) {
    // w points along the bisector of the two outer offsets, so m is the middle of the round join's
    // arc. The line through m parallel to b1 b2 touches the arc there, and its crossings with the
    // two outer edges enclose the arc. In the right-angle example they are about (10.41, -1) and
    // (11, -0.41).
    const auto w = matrix::normalise_vec(
        times(matrix::point_add(matrix::point_sub(b1, b), matrix::point_sub(b2, b)), 0.5));
    if (w) {
      const point m = plus(b, times(*w, r));
      const point m2 = plus(m, matrix::point_sub(b1, b2));
      const auto x1 = intersect_lines(m, m2, c2, b2);
      const auto x2 = intersect_lines(m, m2, a1, b1);
      if (x1 && !x1->within && x2 && !x2->within)
        return add_device(gs, x2->at, add_device(gs, x1->at, box));
    }
    return add_device(gs, b1, add_device(gs, b2, box));
  }
  return add_device(gs, b2, add_device(gs, b1, box));
}

// curve must already be in device space: its points are added without a transform, and the pen's
// offsets are device offsets too.
boxes add_curve_extrema(const path_bbox_gs& gs, bool stroke, const bezier::bezier_coeffs& curve,
                        const std::vector<double>& params, const boxes& in) {
  boxes b = in;
  const auto [lo, hi] = gir_bbox::unit_square_extents(gs.ctm);
  const double r = gs.line_width / 2;
  for (double t : params) {
    const point p = bezier::point_at(curve, t);
    b.geometry = gir_bbox::add_point(p, b.geometry);
    if (stroke)
      b.stroke = gir_bbox::add_point(plus(p, times(hi, r)), gir_bbox::add_point(plus(p, times(lo, r)), b.stroke));
  }
  return b;
}

// Adds one segment and, for a stroke, the join at the point where it begins. The outline at its
// far end is left to the next segment or to subpath_bbox, since it depends on what follows.
std::pair<subpath_state, boxes> add_segment(const path_bbox_gs& gs, bool stroke,
                                            const gir::path_segment_op& op, const subpath_state& s,
                                            const boxes& in) {
  const point l = last_point(s);
  const auto before = point_before_last(s);
  boxes b = in;
  if (const auto* line = std::get_if<gir::lineto>(&op)) {
    // A segment without length leaves the state alone, so the next join still sees the last real
    // direction.
    if (same_point(line->to, l)) return {s, in};
    b.geometry = add_device(gs, line->to, b.geometry);
    if (stroke && before) b.stroke = add_join(gs, *before, l, line->to, b.stroke);
    return {push_point(line->to, s), b};
  }
  const auto& cv = std::get<gir::curveto>(op);
  const bool c1_same = same_point(cv.control1, l), c2_same = same_point(cv.control2, l);
  if (c1_same && c2_same && same_point(cv.end, l)) return {s, in};
  const point d0 = matrix::transform_point(gs.ctm, l), d1 = matrix::transform_point(gs.ctm, cv.control1),
              d2 = matrix::transform_point(gs.ctm, cv.control2), d3 = matrix::transform_point(gs.ctm, cv.end);
  const auto [xs, ys] = bezier::extrema_params(d0, d1, d2, d3);
  const auto coeffs = bezier::coeffs_from_points(d0, d1, d2, d3);
  b = add_curve_extrema(gs, stroke, coeffs, xs, b);
  b = add_curve_extrema(gs, stroke, coeffs, ys, b);
  // The end point need not be an extremum and is added by itself; the start is in the box already,
  // from the seed or the previous segment.
  b.geometry = gir_bbox::add_point(d3, b.geometry);
  // Near a sharp bend the outline peaks where neither the centre line nor
  // the end's cap or join does: the pen at both ends bounds it, with the
  // extrema above.
  if (stroke) b.stroke = add_pen_square(gs, cv.end, add_pen_square(gs, l, b.stroke));
  if (stroke && before) {
    // The curve leaves l towards the first control point that differs from it, or straight towards
    // the end when both coincide with l. That point gives the join its direction.
    const point n = !c1_same ? cv.control1 : !c2_same ? cv.control2 : cv.end;
    b.stroke = add_join(gs, *before, l, n, b.stroke);
  }
  // The control points enter the state but not the geometry box. They leave the curve's final
  // tangent as the last two points, which the next join or cap uses; coinciding ones are dropped
  // by push_point.
  return {push_point(cv.end, push_point(cv.control2, push_point(cv.control1, s))), b};
}

namespace {

bool finite(point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Box arithmetic can wash a NaN out (min(NaN, 3) is 3), so the input is
// checked before it is measured.
bool finite_input(const path_bbox_gs& gs, const gir::subpath& sp) {
  // The miter limit is not tested here, because effective_miter_limit turns a NaN into 1.
  const matrix::matrix& m = gs.ctm;
  if (!finite({m.a, m.b}) || !finite({m.c, m.d}) || !finite({m.tx, m.ty}) || !std::isfinite(gs.line_width))
    return false;
  if (const auto* r = std::get_if<gir::rect>(&sp))
    return finite(r->rect_xy) && finite({r->rect_width, r->rect_height});
  const auto& mv = std::get<gir::moveto>(sp);
  if (!finite(mv.start)) return false;
  if (const auto* segs = std::get_if<gir::segments>(&mv.segs))
    for (const auto& op : segs->ops) {
      if (const auto* l = std::get_if<gir::lineto>(&op)) {
        if (!finite(l->to)) return false;
      } else {
        const auto& c = std::get<gir::curveto>(op);
        if (!finite(c.control1) || !finite(c.control2) || !finite(c.end)) return false;
      }
    }
  return true;
}

}  // namespace

std::optional<boxes> subpath_bbox(const path_bbox_gs& gs, bool stroke, const gir::subpath& sp) {
  if (!finite_input(gs, sp)) return std::nullopt;
  point start;
  std::vector<gir::path_segment_op> rect_ops;
  const std::vector<gir::path_segment_op>* ops = &rect_ops;
  bool closed = false;
  if (const auto* mv = std::get_if<gir::moveto>(&sp)) {
    start = mv->start;
    if (const auto* segs = std::get_if<gir::segments>(&mv->segs)) {
      ops = &segs->ops;
      closed = segs->closepath;
    } else {
      // A moveto without segments becomes a tiny line. Its length of 0.0005 survives rounding to
      // four decimals, so same_point sees two points and the caps get a direction.
      rect_ops.push_back(gir::lineto{{start.x + 0.0005, start.y}});
    }
  } else {
    const auto& r = std::get<gir::rect>(sp);
    start = r.rect_xy;
    // Three sides are enough: the closed flag supplies the fourth, along with the join at the
    // start.
    rect_ops = {gir::lineto{{start.x + r.rect_width, start.y}},
                gir::lineto{{start.x + r.rect_width, start.y + r.rect_height}},
                gir::lineto{{start.x, start.y + r.rect_height}}};
    closed = true;
  }
  const bbox origin = gir_bbox::of_transformed_point(gs.ctm, start);
  boxes b{origin, origin};
  subpath_state s = state::first{start};
  for (const auto& op : *ops) std::tie(s, b) = add_segment(gs, stroke, op, s, b);
  if (!stroke) {
    // No stroke work was done, so this box still holds only the start point and is replaced.
    b.stroke = b.geometry;
  } else if (std::holds_alternative<state::first>(s)) {
    // No segment had any length, so there is no direction for a butt or square cap, and only a
    // round cap leaves a dot. An open subpath with no operations leaves none.
    if (gs.line_cap == stroke_linecap::round && (closed || !ops->empty()))
      b.stroke = add_pen_square(gs, start, b.stroke);
  } else if (closed) {
    // Draws the closing side and the join before it; if the path already ended at its start, this
    // changes nothing.
    std::tie(s, b) = add_segment(gs, true, gir::lineto{start}, s, b);
    const point p0 = std::visit([](const auto& st) { return st.p0; }, s);
    const point p1 = std::visit(
        [](const auto& st) -> point {
          // The fallback to p0 lets the visitor compile for first, which has no p1; that state was
          // dealt with above.
          if constexpr (requires { st.p1; }) return st.p1; else return st.p0;
        },
        s);
    point prev = last_point(s);
    // After closing, the last point is the start itself, so the join needs the one before. For a
    // rectangle from (0, 0) to (10, 5) the join at the start runs from (0, 5) to (10, 0).
    if (same_point(prev, p0)) prev = point_before_last(s).value_or(prev);
    b.stroke = add_join(gs, prev, p0, p1, b.stroke);
  } else {
    const point p0 = std::visit([](const auto& st) { return st.p0; }, s);
    const point p1 = std::visit(
        [](const auto& st) -> point {
          if constexpr (requires { st.p1; }) return st.p1; else return st.p0;
        },
        s);
    // The optional holds a value here, because a state with a single point took an earlier branch.
    const point last = last_point(s), prev = *point_before_last(s);
    if (gs.line_cap == stroke_linecap::round) {
      b.stroke = add_pen_square(gs, p0, b.stroke);
      b.stroke = add_pen_square(gs, last, b.stroke);
    } else {
      const bool square = gs.line_cap == stroke_linecap::square;
      b.stroke = add_cap(gs, p0, p1, square, b.stroke);
      b.stroke = add_cap(gs, last, prev, square, b.stroke);
    }
  }
  // Finite input can still overflow on the way, so the results are checked as well.
  if (!gir_bbox::is_finite(b.geometry) || !gir_bbox::is_finite(b.stroke)) return std::nullopt;
  return b;
}

}  // namespace zelvar::gir_path_bbox

namespace zelvar::line_intersection {

std::optional<crossing> intersect_lines(matrix::point a1, matrix::point a2, matrix::point b1,
                                        matrix::point b2) {
  const double d1x = a2.x - a1.x, d1y = a2.y - a1.y, d2x = b2.x - b1.x, d2y = b2.y - b1.y;
  const double den = d1x * d2y - d1y * d2x;
  // Written as a negated comparison so that a NaN determinant also counts as no crossing.
  if (!(std::fabs(den) > 0)) return std::nullopt;
  const double ex = b1.x - a1.x, ey = b1.y - a1.y;
  // s and t are positions along the two segments, 0 at the first point and 1 at the second. For
  // (0, -1) (10, -1) and (11, 10) (11, 0) both are 1.1, so the lines meet at (11, -1), outside
  // both.
  const double s = (ex * d2y - ey * d2x) / den;
  const double t = (d1x * (-ey) - d1y * (-ex)) / den;
  return crossing{s >= 0 && s <= 1 && t >= 0 && t <= 1, {a1.x + s * d1x, a1.y + s * d1y}};
}

}  // namespace zelvar::line_intersection
