/*
 * Builds wavy lines from cubic curves, one per period. wavy_segments starts a fresh wave at x1,
 * while wavy_subpath first finds how far x1 lies into the wave begun at x0, so separate pieces
 * stay in phase.
 */
#include "paint/wavy.h"

#include <cmath>

#include "geom/bezier.h"

namespace zelvar::writepdf::wavy {

namespace {

double period_of(const wavy_params& p) {
  // The lower bound also replaces NaN and infinity, and keeps the loop in wavy_segments advancing.
  return std::isfinite(p.period) && p.period >= min_period ? p.period : min_period;
}

bezier::curve period_at(double x, double y, double P, double D) {
  return {matrix::point{x, y}, matrix::point{x + P / 2, y + D}, matrix::point{x + P / 2, y - D},
          matrix::point{x + P, y}};
}

gir::path_segment_op segment(const bezier::curve& c) { return gir::curveto{c[1], c[2], c[3]}; }

}  // namespace

std::optional<std::vector<gir::path_segment_op>> wavy_segments(const wavy_params& p, double x1, double x2, double y) {
  // Written as a negated test so that NaN is refused too.
  if (!(x2 - x1 > 0) || !std::isfinite(x1) || !std::isfinite(x2)) return std::nullopt;
  const double P = period_of(p);
  std::vector<gir::path_segment_op> out;
  for (double x = x1;; x += P) {
    const double r = x2 - x;
    const bezier::curve c = period_at(x, y, P, p.cp_dist);
    // With period 4 from 0 to 10, two whole periods are followed by one split at 2/4.
    if (P >= r) {
      out.push_back(segment(bezier::split_at(c, r / P).first));
      break;
    }
    out.push_back(segment(c));
  }
  return out;
}

gir::subpath wavy_subpath(const wavy_params& p, double x0, double x1, double x2, double y) {
  const double P = period_of(p);
  if (x0 >= x1 || !std::isfinite(x0) || !std::isfinite(x1)) {
    auto segs = wavy_segments(p, x1, x2, y);
    return gir::moveto{{x1, y}, gir::segments{segs ? std::move(*segs) : std::vector<gir::path_segment_op>{}, false}};
  }
  // With x0 0, x1 10 and period 4, g is 2 and the current period began at s = 8.
  const double g = std::fmod(x1 - x0, P);
  const double s = x1 - g;
  const bezier::curve part = bezier::split_at(period_at(s, y, P, p.cp_dist), g / P).second;
  if (!(x2 > x1)) return gir::moveto{part[0], gir::segments{{}, false}};
  if (x2 > s + P) {
    std::vector<gir::path_segment_op> ops{segment(part)};
    if (auto rest = wavy_segments(p, s + P, x2, y)) ops.insert(ops.end(), rest->begin(), rest->end());
    return gir::moveto{part[0], gir::segments{std::move(ops), false}};
  }
  const double left = P - g;
  const bezier::curve cut = left > 0 ? bezier::split_at(part, (x2 - x1) / left).first : part;
  return gir::moveto{part[0], gir::segments{{segment(cut)}, false}};
}

}  // namespace zelvar::writepdf::wavy
