// The path side of border painting: a side's outline between two of its
// edges, outlines as subpaths, the length dashes are fitted to, and corner
// arcs cut at the corner diagonals.
#include <cmath>

#include "base/abort.h"
#include "geom/bezier.h"
#include "paint/border.h"

namespace zelvar::writepdf::border {

namespace {

// The point where the next step begins, since steps store no start of their own.
point op_end(const border_path_op& o) {
  if (auto* l = std::get_if<bp_lineto>(&o)) return l->to;
  return std::get<bp_curveto>(o).end;
}

// The curve does not know its start, so from must be the end of the step before it.
double arc_length(point from, const bp_curveto& c) {
  return bezier::total_arclength(bezier::arclengths(bezier::coeffs_from_points(from, c.control_a, c.control_b, c.end)));
}

}  // namespace

// Gives the outline between two nested edges of one side: a plain rectangle when the ends are
// square and no arc is involved, otherwise a closed path. The edges must run clockwise, as the
// rectangle corners are picked by that direction.
draw_border_path edge_path(which_border w, const border_path& o, const border_path& i) {
  const bool horizontal = w == which_border::top_border || w == which_border::bottom_border;
  // The ends are square when the neighbours take no width between these edges. A top side from (0,
  // 100) to (50, 100) outside and (0, 96) to (50, 96) inside becomes the rectangle (0, 96) to (50,
  // 100). With a left border of 3 the inner start is at x = 3, and the slanted end needs the
  // closed path.
  const bool lined_up = horizontal ? (o.end.x == i.end.x && o.start.x == i.start.x)
                                   : (o.end.y == i.end.y && o.start.y == i.start.y);
  if (!o.start_arc && !o.end_arc && !i.start_arc && !i.end_arc && lined_up) {
    switch (w) {
      case which_border::top_border: return rect_path{i.start, o.end};
      case which_border::bottom_border: return rect_path{o.end, i.start};
      case which_border::left_border: return rect_path{o.start, i.end};
      case which_border::right_border: return rect_path{i.end, o.start};
    }
  }
  closed_path p;
  auto outer_part = [&](const std::optional<ellipse::c_curve>& arc, point corner) {
    if (arc) {
      // The line to the arc's start comes first, so the outgoing list always opens with a line,
      // which the conversion to a subpath relies on.
      p.outgoing.push_back(bp_lineto{arc->start});
      p.outgoing.push_back(bp_curveto{arc->control_a, arc->control_b, arc->end, false});
    } else {
      p.outgoing.push_back(bp_lineto{corner});
    }
  };
  auto inner_part = [&](const std::optional<ellipse::c_curve>& arc, point corner) {
    if (arc) {
      // The arc is turned round by swapping its control points and ending at its start. Read from
      // the back, the line first reaches the arc's end and the curve then runs back from there, so
      // these two pushes must keep their order.
      p.incoming.push_back(bp_curveto{arc->control_b, arc->control_a, arc->start, false});
      p.incoming.push_back(bp_lineto{arc->end});
    } else {
      p.incoming.push_back(bp_lineto{corner});
    }
  };
  // Each side is two or four steps: room for them at once, where growing
  // one step at a time made every side's list twice.
  p.outgoing.reserve((o.start_arc ? 2 : 1) + (o.end_arc ? 2 : 1));
  p.incoming.reserve((i.start_arc ? 2 : 1) + (i.end_arc ? 2 : 1));
  outer_part(o.start_arc, o.start);
  outer_part(o.end_arc, o.end);
  inner_part(i.start_arc, i.start);
  inner_part(i.end_arc, i.end);
  return p;
}

// The half flag is dropped here: it affects only the measured length, never the shape drawn.
std::vector<gir::path_segment_op> path_ops_to_segments(const std::vector<border_path_op>& ops) {
  std::vector<gir::path_segment_op> out;
  out.reserve(ops.size());
  for (const border_path_op& o : ops) {
    if (auto* l = std::get_if<bp_lineto>(&o))
      out.push_back(gir::lineto{l->to});
    else {
      const auto& c = std::get<bp_curveto>(o);
      out.push_back(gir::curveto{c.control_a, c.control_b, c.end});
    }
  }
  return out;
}

gir::subpath convert_border_path_to_subpath(const draw_border_path& p) {
  if (auto* r = std::get_if<rect_path>(&p))
    return gir::rect{r->rect_bl, r->rect_tr.x - r->rect_bl.x, r->rect_tr.y - r->rect_bl.y};
  if (auto* o = std::get_if<open_path>(&p)) {
    // The first step turns into the moveto, so it has to be a line; an empty path or a leading
    // curve aborts.
    if (o->ops.empty() || !std::holds_alternative<bp_lineto>(o->ops.front()))
      abort::abort("convert_border_path_to_subpath: missing start");
    std::vector<border_path_op> rest(o->ops.begin() + 1, o->ops.end());
    return gir::moveto{std::get<bp_lineto>(o->ops.front()).to, gir::segments{path_ops_to_segments(rest), false}};
  }
  const auto& c = std::get<closed_path>(p);
  if (c.outgoing.empty() || !std::holds_alternative<bp_lineto>(c.outgoing.front()))
    abort::abort("convert_border_path_to_subpath: missing start (closed path)");
  std::vector<border_path_op> rest(c.outgoing.begin() + 1, c.outgoing.end());
  // Reading the incoming list backwards continues from the outer edge's end to the inner edge's
  // end and on to its start, after which closing the path draws the last edge.
  rest.insert(rest.end(), c.incoming.rbegin(), c.incoming.rend());
  return gir::moveto{std::get<bp_lineto>(c.outgoing.front()).to, gir::segments{path_ops_to_segments(rest), true}};
}

// Measures open paths only, and an empty one counts as 0. A line from (0, 0) to (30, 40) followed
// by a half curve of length 20 measures 50 + 10 = 60.
double border_path_length(const draw_border_path& p) {
  const auto* o = std::get_if<open_path>(&p);
  if (!o) return 0;
  if (o->ops.empty()) return 0;
  if (!std::holds_alternative<bp_lineto>(o->ops.front())) abort::abort("border_path_length: begins with curveto");
  point at = std::get<bp_lineto>(o->ops.front()).to;
  double length = 0;
  for (std::size_t k = 1; k < o->ops.size(); ++k) {
    const border_path_op& op = o->ops[k];
    if (auto* l = std::get_if<bp_lineto>(&op)) {
      length += std::hypot(l->to.x - at.x, l->to.y - at.y);
    } else {
      const auto& c = std::get<bp_curveto>(op);
      length += arc_length(at, c) * (c.half ? 0.5 : 1);
    }
    // Moved on only after measuring, because the curve's length needs the previous end point.
    at = op_end(op);
  }
  return length;
}

ellipse::c_curve split_arc_at_line(point p, point q, keep_split_arc keep, const ellipse::c_curve& arc) {
  const auto ts = bezier::line_crossings(bezier::coeffs_from_points(arc.start, arc.control_a, arc.control_b, arc.end), p, q);
  // Without exactly one crossing there is no clear place to cut, so the arc comes back whole.
  if (ts.size() != 1) return arc;
  auto [before, after] = bezier::split_at({arc.start, arc.control_a, arc.control_b, arc.end}, ts.front());
  const auto& part = keep == keep_split_arc::before ? before : after;
  return {part[0], part[1], part[2], part[3]};
}

// Trims a side's edge to its own share of each corner: the start arc keeps what follows the line
// from p to the apex, the end arc what precedes the line from q. Absent arcs stay absent, and the
// corner points are left as they were.
border_path split_arcs_at_corners(point p, point q, point apex, const border_path& edge) {
  border_path out = edge;
  if (out.start_arc) out.start_arc = split_arc_at_line(p, apex, keep_split_arc::after, *out.start_arc);
  if (out.end_arc) out.end_arc = split_arc_at_line(q, apex, keep_split_arc::before, *out.end_arc);
  return out;
}

}  // namespace zelvar::writepdf::border
