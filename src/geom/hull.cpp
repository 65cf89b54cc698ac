/*
 * Builds a convex hull and picks a tight rotated rectangle for it. convex_hull sorts the finite
 * points and joins a lower and an upper chain into one ring. min_bounding_box takes such a ring
 * and passes each edge to consider_edge, which carries the best candidate so far from call to
 * call.
 */
#include "geom/hull.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"

namespace zelvar::convex_hull {

using matrix::point;

std::optional<std::vector<point>> convex_hull(const std::vector<point>& points) {
  // A NaN would break the sort's order, and an infinity the turn tests.
  std::vector<point> sorted;
  sorted.reserve(points.size());
  for (const point& p : points)
    if (std::isfinite(p.x) && std::isfinite(p.y)) sorted.push_back(p);
  if (sorted.size() < 3) return std::nullopt;
  std::stable_sort(sorted.begin(), sorted.end(), [](const point& p, const point& q) {
    return p.x < q.x || (p.x == q.x && p.y < q.y);
  });
  // Scans from left to right and drops the previous point while it does not make a strict turn the
  // wanted way. A zero turn fails the test too, which removes collinear points.
  auto chain = [&sorted](bool lower) {
    std::vector<point> st;
    for (const point& r : sorted) {
      while (st.size() >= 2 && !(lower ? matrix::points_turn_left(st[st.size() - 2], st.back(), r)
                                       : matrix::points_turn_right(st[st.size() - 2], st.back(), r)))
        st.pop_back();
      st.push_back(r);
    }
    return st;
  };
  const std::vector<point> lower = chain(true), upper = chain(false);
  // Both chains start at the leftmost point and end at the rightmost, so each end is taken from
  // one chain only. For a square of side 2, lower gives (0, 0), (2, 0) and upper, read backwards,
  // gives (2, 2), (0, 2).
  std::vector<point> hull(lower.begin(), lower.end() - 1);
  for (std::size_t i = upper.size() - 1; i > 0; --i) hull.push_back(upper[i]);
  return hull;
}

}  // namespace zelvar::convex_hull

namespace zelvar::min_bounding_box {

min_so_far consider_edge(const matrix::matrix& m, const std::vector<point>& hull, point p, point q,
                         const min_so_far& best) {
  // Turning by the negated edge angle lays the edge flat, so a plain min/max box in that frame is
  // flush with it.
  const double theta = -std::atan2(p.y - q.y, p.x - q.x);
  const double co = std::cos(theta), si = std::sin(theta);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  for (const point& h : hull) {
    const double x = h.x * co - h.y * si, y = h.x * si + h.y * co;
    if (first) {
      x0 = x1 = x, y0 = y1 = y, first = false;
    } else {
      x0 = geom::min(x0, x), x1 = geom::max(x1, x), y0 = geom::min(y0, y), y1 = geom::max(y1, y);
    }
  }
  const bounding_box box{{x0, y0}, {x1, y1}, theta};
  const double area = (x1 - x0) * (y1 - y0);
  // The box is turned back first and then put through m, as multiply_list applies its matrices
  // from left to right.
  const auto corners = matrix::transform_rect_corners(
      matrix::multiply_list({matrix::rotate(-theta), m}), box.bbox_bl, box.bbox_tr);
  double ax0 = corners[0].x, ax1 = ax0, ay0 = corners[0].y, ay1 = ay0;
  for (const point& c : corners) {
    ax0 = geom::min(ax0, c.x), ax1 = geom::max(ax1, c.x);
    ay0 = geom::min(ay0, c.y), ay1 = geom::max(ay1, c.y);
  }
  const double aa_area = (ax1 - ax0) * (ay1 - ay0);
  const auto* b = std::get_if<best_so_far>(&best);
  // A candidate must be no worse in one area and at most 1e-4 worse in the other; ties go to the
  // later edge. Against areas 10 and 12, a candidate with 9 and 13 loses.
  if (!b || (area <= b->best_area && aa_area <= b->best_aa_area + 1e-4) ||
      (aa_area <= b->best_aa_area && area <= b->best_area + 1e-4))
    return best_so_far{box, area, aa_area};
  return best;
}

bounding_box min_bounding_box(const matrix::matrix& m, const std::vector<point>& hull) {
  if (hull.empty()) abort::abort("convex hull is empty");
  // The edge that closes the ring goes first, and having no rival it always fills in best. A
  // single-point hull gets angle 0 from it.
  min_so_far best = consider_edge(m, hull, hull.front(), hull.back(), none_so_far{});
  for (std::size_t i = 1; i < hull.size(); ++i) best = consider_edge(m, hull, hull[i], hull[i - 1], best);
  const auto* b = std::get_if<best_so_far>(&best);
  if (!b) abort::abort("no minimal bounding box");
  return b->best_box;
}

}  // namespace zelvar::min_bounding_box
