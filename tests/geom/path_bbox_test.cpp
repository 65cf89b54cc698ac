#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <random>

#include "geom/gir_path_bbox.h"

namespace {

using namespace zelvar;
using gir_bbox::bbox;
using gir_path_bbox::path_bbox_gs;
using matrix::point;
using pdf::content::stroke_linecap;
using pdf::content::stroke_linejoin;

gir::subpath polyline(point start, std::vector<point> pts, bool closed = false) {
  std::vector<gir::path_segment_op> ops;
  for (const point& p : pts) ops.push_back(gir::lineto{p});
  return gir::moveto{start, gir::segments{ops, closed}};
}

path_bbox_gs gs(double width, stroke_linecap cap, stroke_linejoin join, double miter = 10) {
  return {matrix::identity(), width, cap, join, miter};
}

TEST(PathBbox, EdgeTable) {
  const auto round_cap = gs(2, stroke_linecap::round, stroke_linejoin::miter);
  const auto butt = gs(2, stroke_linecap::butt, stroke_linejoin::miter);
  struct {
    const char* name;
    path_bbox_gs g;
    gir::subpath s;
    bbox geometry, stroke;
  } cases[] = {
      {"lone moveto", round_cap, polyline({3, 4}, {}), {3, 4, 3, 4}, {3, 4, 3, 4}},
      {"closed dot", round_cap, polyline({3, 4}, {}, true), {3, 4, 3, 4}, {2, 3, 4, 5}},
      {"ops back on start", round_cap, polyline({3, 4}, {{3.00001, 4}}), {3, 4, 3, 4}, {2, 3, 4, 5}},
      {"butt dot", butt, polyline({3, 4}, {}, true), {3, 4, 3, 4}, {3, 4, 3, 4}},
      {"square cap dot", gs(2, stroke_linecap::square, stroke_linejoin::miter),
       gir::moveto{{0, 0}, gir::degenerate_square_cap{}}, {0, 0, 0.0005, 0}, {-1, -1, 1.0005, 1}},
      {"miter", butt, polyline({0, 0}, {{10, 0}, {10, 10}}), {0, 0, 10, 10}, {0, -1, 11, 10}},
      {"bevel by limit", gs(2, stroke_linecap::butt, stroke_linejoin::miter, 1.4),
       polyline({0, 0}, {{10, 0}, {10, 10}}), {0, 0, 10, 10}, {0, -1, 11, 10}},
      {"limit below 1", gs(2, stroke_linecap::butt, stroke_linejoin::miter, 0),
       polyline({0, 0}, {{10, 0}, {10, 10}}), {0, 0, 10, 10}, {0, -1, 11, 10}},
      {"curve extremum", butt, gir::moveto{{0, 0}, gir::segments{{gir::curveto{{0, 10}, {10, 10}, {10, 0}}}, false}},
       {0, 0, 10, 7.5}, {-1, -1, 11, 8.5}},
      {"doubling back", gs(2, stroke_linecap::butt, stroke_linejoin::round), polyline({0, 0}, {{10, 0}, {0, 0}}),
       {0, 0, 10, 0}, {0, -1, 11, 1}},
      {"negative rect", gs(2, stroke_linecap::butt, stroke_linejoin::bevel), gir::rect{{10, 0}, -10, 5},
       {0, 0, 10, 5}, {-1, -1, 11, 6}},
  };
  for (const auto& c : cases) {
    const auto b = gir_path_bbox::subpath_bbox(c.g, true, c.s);
    ASSERT_TRUE(b) << c.name;
    EXPECT_EQ(b->geometry, c.geometry) << c.name;
    EXPECT_EQ(b->stroke, c.stroke) << c.name;
    EXPECT_EQ(gir_path_bbox::subpath_bbox(c.g, false, c.s)->stroke, c.geometry) << c.name;
  }
}

// A curve that turns sharply just after its start: the outline's top lies
// where the pen is upright again, above both the join's bevel corner and
// every extremum of the centre line. The pen square at the curve's ends
// covers it.
TEST(PathBbox, SharpCurveStartStaysInside) {
  const auto g = gs(1.1601656, stroke_linecap::butt, stroke_linejoin::miter, 3.75529895);
  const gir::subpath s = gir::moveto{
      {-25.3670553, 21.7937448},
      gir::segments{{gir::lineto{{-1.77525575, 33.7143039}},
                     gir::curveto{{-2.29039433, 33.4568636}, {-1.69766673, 35.4882753}, {-4.73273825, -36.3774455}},
                     gir::lineto{{29.7803704, -17.2136908}}},
                    true}};
  EXPECT_GE(gir_path_bbox::subpath_bbox(g, true, s)->stroke.y_max, 34.2376);
}

TEST(PathBbox, NonFiniteHasNoBox) {
  const auto g = gs(2, stroke_linecap::round, stroke_linejoin::round);
  EXPECT_FALSE(gir_path_bbox::subpath_bbox(g, true, polyline({0, 0}, {{NAN, 1}, {3, 3}})));
  EXPECT_FALSE(gir_path_bbox::subpath_bbox(g, false, polyline({0, 0}, {{INFINITY, 1}})));
  path_bbox_gs nan_ctm = g;
  nan_ctm.ctm.a = NAN;
  EXPECT_FALSE(gir_path_bbox::subpath_bbox(nan_ctm, true, polyline({1, 0}, {{2, 1}})));
}

TEST(PathBbox, SamePointAtFourDecimals) {
  EXPECT_TRUE(gir_path_bbox::same_point({1.00001, 0}, {1.00004, 0}));
  EXPECT_FALSE(gir_path_bbox::same_point({1, 0}, {1.0001, 0}));
}

// The box of a disk of radius r swept along the path, sampled densely.
bbox swept_disk(point start, const std::vector<gir::path_segment_op>& ops, bool closed, double r) {
  bbox b{start.x, start.y, start.x, start.y};
  point cur = start;
  auto add = [&](point p) { b = gir_bbox::add_point(p, b); };
  auto line = [&](point p) {
    for (int i = 1; i <= 4000; ++i) add({cur.x + (p.x - cur.x) * i / 4000, cur.y + (p.y - cur.y) * i / 4000});
    cur = p;
  };
  for (const auto& op : ops) {
    if (const auto* l = std::get_if<gir::lineto>(&op)) {
      line(l->to);
    } else {
      const auto& cv = std::get<gir::curveto>(op);
      const auto k = bezier::coeffs_from_points(cur, cv.control1, cv.control2, cv.end);
      for (int i = 1; i <= 4000; ++i) add(bezier::point_at(k, i / 4000.0));
      cur = cv.end;
    }
  }
  if (closed) line(start);
  return {b.x_min - r, b.y_min - r, b.x_max + r, b.y_max + r};
}

struct cairo_deleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// cairo as oracle: for random polylines and curves with every cap and join,
// cairo's stroke and fill extents lie inside our stroke and geometry boxes
// within 1e-3, and ours exceed them by less than a line width (or the
// miter tip, which cairo bounds the same way).
TEST(PathBbox, AgreesWithCairo) {
  std::unique_ptr<cairo_surface_t, cairo_deleter> surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
  std::unique_ptr<cairo_t, cairo_deleter> cr(cairo_create(surface.get()));
  cairo_set_tolerance(cr.get(), 0.001);
  std::mt19937_64 rng(1234);
  std::uniform_real_distribution<double> d(-50, 50), w(0.5, 6);
  int checked = 0;
  for (int n = 0; n < 900; ++n) {
    const auto cap = static_cast<stroke_linecap>(n % 3);
    const auto join = static_cast<stroke_linejoin>((n / 3) % 3);
    const bool closed = (n / 9) % 2;
    path_bbox_gs g{matrix::identity(), w(rng), cap, join, 1 + std::fabs(d(rng)) / 5};
    const point start{d(rng), d(rng)};
    std::vector<gir::path_segment_op> ops;
    for (int k = 0; k < 1 + n % 4; ++k) {
      if ((n + k) % 2)
        ops.push_back(gir::curveto{{d(rng), d(rng)}, {d(rng), d(rng)}, {d(rng), d(rng)}});
      else
        ops.push_back(gir::lineto{{d(rng), d(rng)}});
    }
    const gir::subpath sp = gir::moveto{start, gir::segments{ops, closed}};
    const auto ours = gir_path_bbox::subpath_bbox(g, true, sp);
    ASSERT_TRUE(ours);

    cairo_t* c = cr.get();
    cairo_new_path(c);
    // cairo keeps device coordinates in 24.8 fixed point; a large device
    // scale keeps that rounding far below the tolerance in user space.
    cairo_identity_matrix(c);
    cairo_scale(c, 1024, 1024);
    cairo_set_line_width(c, g.line_width);
    cairo_set_line_cap(c, cap == stroke_linecap::butt ? CAIRO_LINE_CAP_BUTT
                          : cap == stroke_linecap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(c, join == stroke_linejoin::miter ? CAIRO_LINE_JOIN_MITER
                           : join == stroke_linejoin::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_BEVEL);
    cairo_set_miter_limit(c, g.miter_limit);
    // Finer than the comparison's 1e-3: at 1e-3 cairo's own flattening
    // overshoots the true outline by about that much.
    cairo_set_tolerance(c, 0.0001 * 1024);
    cairo_move_to(c, start.x, start.y);
    for (const auto& op : ops) {
      if (const auto* l = std::get_if<gir::lineto>(&op))
        cairo_line_to(c, l->to.x, l->to.y);
      else {
        const auto& cv = std::get<gir::curveto>(op);
        cairo_curve_to(c, cv.control1.x, cv.control1.y, cv.control2.x, cv.control2.y, cv.end.x, cv.end.y);
      }
    }
    if (closed) cairo_close_path(c);
    double x0, y0, x1, y1;
    cairo_stroke_extents(c, &x0, &y0, &x1, &y1);
    double fx0, fy0, fx1, fy1;
    cairo_fill_extents(c, &fx0, &fy0, &fx1, &fy1);
    const double eps = 1e-3;
    const bbox& s = ours->stroke;
    const bbox& f = ours->geometry;
    // cairo's stroke extents overshoot some round joins. Where cairo reaches
    // beyond our box, it must not also reach beyond the pen's disk swept along
    // the densely sampled path (a superset of every round-join stroke with
    // butt or round caps, or none): only then is the excess cairo's own.
    if (join == stroke_linejoin::round && (closed || cap != stroke_linecap::square)) {
      const bbox sweep = swept_disk(start, ops, closed, g.line_width / 2);
      auto cairo_excess = [&](double theirs, double ours_side, double bound, bool low) {
        return low ? (theirs < ours_side - eps && theirs < bound - eps) : (theirs > ours_side + eps && theirs > bound + eps);
      };
      if (cairo_excess(x0, s.x_min, sweep.x_min, true)) x0 = s.x_min;
      if (cairo_excess(y0, s.y_min, sweep.y_min, true)) y0 = s.y_min;
      if (cairo_excess(x1, s.x_max, sweep.x_max, false)) x1 = s.x_max;
      if (cairo_excess(y1, s.y_max, sweep.y_max, false)) y1 = s.y_max;
    }
    EXPECT_LE(s.x_min, x0 + eps) << n;
    EXPECT_LE(s.y_min, y0 + eps) << n;
    EXPECT_GE(s.x_max, x1 - eps) << n;
    EXPECT_GE(s.y_max, y1 - eps) << n;
    // cairo reports a fill without area (a lone line) as all zeros.
    if (fx0 == fx1 || fy0 == fy1) continue;
    EXPECT_LE(f.x_min, fx0 + eps) << n;
    EXPECT_LE(f.y_min, fy0 + eps) << n;
    EXPECT_GE(f.x_max, fx1 - eps) << n;
    EXPECT_GE(f.y_max, fy1 - eps) << n;
    EXPECT_LT(fx0 - f.x_min, eps) << n;
    EXPECT_LT(f.x_max - fx1, eps) << n;
    if (join != stroke_linejoin::miter) {
      const double reach = g.line_width;
      EXPECT_LT(x0 - s.x_min, reach) << n;
      EXPECT_LT(s.x_max - x1, reach) << n;
      EXPECT_LT(y0 - s.y_min, reach) << n;
      EXPECT_LT(s.y_max - y1, reach) << n;
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
