/*
 * Keeps a set of numbers as a flat ascending list of boundaries, where crossing each one switches
 * between outside and inside. Union and intersection share one merge walk and differ only in the
 * predicate they pass. The functions rely on ascending order and none of them sorts, so bounds
 * filled in elsewhere must already be ordered.
 */
#include "pack/block/intervals.h"

#include <algorithm>
#include <cmath>

namespace zelvar::pack::intervals {
namespace {

// One walk over both boundary lists: a boundary is emitted wherever the
// result's inside-state changes. Equal values of both lists are taken
// together, so a stretch ending where another begins leaves no boundary.
template <class Combine>
intervals merge(const intervals& x, const intervals& y, Combine inside) {
  intervals out;
  std::size_t i = 0, j = 0;
  bool in_x = false, in_y = false, in_out = false;
  const auto& a = x.bounds;
  const auto& b = y.bounds;
  while (i < a.size() || j < b.size()) {
    double v;
    if (j >= b.size() || (i < a.size() && a[i] <= b[j])) v = a[i];
    else v = b[j];
    // Two separate tests, not an else, so that a shared value flips both states before the
    // predicate runs. For {0, 2} and {2, 5}, the union stays inside at 2 and gives {0, 5}, while
    // the intersection gives nothing.
    if (i < a.size() && a[i] == v) {
      in_x = !in_x;
      ++i;
    }
    if (j < b.size() && b[j] == v) {
      in_y = !in_y;
      ++j;
    }
    const bool now = inside(in_x, in_y);
    if (now != in_out) {
      out.bounds.push_back(v);
      in_out = now;
    }
  }
  return out;
}

}  // namespace

intervals empty_intervals() { return {}; }

intervals make_interval(double a, double b) {
  // Equal or reversed ends give the empty set.
  if (a < b) return {{a, b}};
  return {};
}

intervals union_intervals(const intervals& x, const intervals& y) {
  return merge(x, y, [](bool p, bool q) { return p || q; });
}

intervals intersect_intervals(const intervals& x, const intervals& y) {
  return merge(x, y, [](bool p, bool q) { return p && q; });
}

intervals shift_intervals(const intervals& x, double d) {
  intervals out = x;
  // A positive d moves the set down: 3 turns {5, 8} into {2, 5}.
  for (double& v : out.bounds) v -= d;
  return out;
}

bool in_intervals(const intervals& x, double y) {
  // Counts the boundaries at or below y; odd means inside. For {2, 5}, 2 is inside and 5 is
  // outside.
  const auto n = std::upper_bound(x.bounds.begin(), x.bounds.end(), y) - x.bounds.begin();
  return n % 2 == 1;
}

bool negligible_intervals(const intervals& x) {
  // An odd count leaves the last stretch without an end.
  if (x.bounds.size() % 2 == 1) return false;
  for (std::size_t i = 0; i + 1 < x.bounds.size(); i += 2)
    if (!(x.bounds[i + 1] - x.bounds[i] <= 1e-4)) return false;
  return true;
}

std::vector<std::pair<double, double>> interval_pairs_onto(const intervals& x,
                                                           std::vector<std::pair<double, double>> onto) {
  std::vector<std::pair<double, double>> out;
  // Pairs are upper end first and, once reversed, highest stretch first: {0, 2, 5, 8} gives (8,
  // 5), (2, 0), then onto.
  for (std::size_t i = 0; i + 1 < x.bounds.size(); i += 2) out.emplace_back(x.bounds[i + 1], x.bounds[i]);
  std::reverse(out.begin(), out.end());
  out.insert(out.end(), onto.begin(), onto.end());
  return out;
}

}  // namespace zelvar::pack::intervals
