/*
 * Subtracts covering rectangles from a base rectangle and returns what remains as disjoint
 * rectangles. The area is kept as bands ordered by y, each holding the x intervals still free and
 * reaching down to the start of the next band; a last band without intervals marks the lower end.
 * Each cover splits bands at its edges, cuts its x range from those inside, and merges equal
 * neighbours.
 */
#include "geom/flt_rect.h"

namespace zelvar::flt_rect {

flt_rects subtract_rects(const flt_rect& base, const flt_rects& covers) {
  if (covers.empty()) return {base};
  slices s;
  if (!(base.x_max - base.x_min < tolerance) && !(base.y_max - base.y_min < tolerance))
    s = {{base.y_min, {{base.x_min, base.x_max}}}, {base.y_max, {}}};
  for (const flt_rect& c : covers) s = subtract_rect(c, s);
  flt_rects out;
  // A fully covered base leaves no bands, and size() - 1 below would wrap around.
  if (s.size() < 2) return out;
  // Walks from the lowest band up, skipping the end marker. Cutting 3..6 in both axes from a 0..10
  // square gives y 6..10 whole, two pieces for 3..6, then 0..3 whole, given a small tolerance.
  for (std::size_t k = s.size() - 1; k-- > 0;) out = band_rects(s[k].second, s[k].first, s[k + 1].first, std::move(out));
  return out;
}

flt_rects band_rects(const ribbon& r, double y, double y_next, flt_rects acc) {
  for (const auto& [x0, x1] : r) acc.push_back({x0, y, x1, y_next});
  return acc;
}

slices subtract_rect(const flt_rect& cover, const slices& s) {
  if (cover.x_max - cover.x_min < tolerance || cover.y_max - cover.y_min < tolerance) return s;
  slices t = split_slices(split_slices(s, cover.y_min), cover.y_max);
  for (band& b : t) b = cut_ribbon(b, cover.y_min, cover.y_max, cover.x_min, cover.x_max);
  std::size_t first = 0;
  while (first < t.size() && t[first].second.empty()) ++first;
  t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first));
  // Merging also folds emptied bands at the lower end into the end marker, which moves the end up.
  return merge_equal_slices(t);
}

slices split_slices(const slices& s, double y) {
  if (s.size() < 2 || y <= s.front().first) return s;
  slices out = s;
  for (std::size_t k = 0; k + 1 < out.size(); ++k) {
    const double yk = out[k].first, yn = out[k + 1].first;
    if (!(yk < y)) break;
    if (y == yn || (k + 2 == out.size() && y >= yn)) return out;
    if (yk < y && y < yn) {
      // A new band is inserted only if both parts reach the tolerance. Otherwise the nearby
      // boundary moves halfway towards y, so no sliver arises.
      if (y >= yk + tolerance && y + tolerance <= yn)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(k + 1), band{y, out[k].second});
      else if (y >= yk + tolerance)
        out[k + 1].first = (yn + y) / 2;
      else
        out[k].first = (yk + y) / 2;
      return out;
    }
  }
  return out;
}

band cut_ribbon(const band& b, double y_min, double y_max, double x_min, double x_max) {
  const double e = b.first;
  // A band that starts less than the tolerance below the cover's top begins
  // at a boundary merged with that top: the cover leaves it free, as it
  // leaves free a band starting at the top itself.
  if (!(e + tolerance <= y_max && y_min < e + tolerance)) return b;
  const ribbon& r = b.second;
  ribbon out;
  for (const auto& [h, l] : r) {
    // Keeps what lies left of the cover. Intervals are in ascending order, so the first one
    // reaching past x_min ends the scan; a remainder narrower than the tolerance is dropped.
    if (!(x_min >= h + tolerance)) break;
    if (x_min >= l) {
      out.push_back({h, l});
    } else {
      out.push_back({h, x_min});
      break;
    }
  }
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double h = r[i].first, l = r[i].second;
    // Finds the first interval reaching past the cover's right edge, trims its start and copies
    // the rest unchanged.
    if (l < x_max + tolerance) continue;
    out.push_back({x_max <= h ? h : x_max, l});
    out.insert(out.end(), r.begin() + static_cast<std::ptrdiff_t>(i + 1), r.end());
    break;
  }
  return {e, std::move(out)};
}

slices merge_equal_slices(const slices& s) {
  slices out;
  for (const band& b : s)
    if (out.empty() || out.back().second != b.second) out.push_back(b);
  return out;
}

}  // namespace zelvar::flt_rect
