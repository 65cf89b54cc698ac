/*
 * Settles one width and height from values that may each be missing, trying the specified sizes
 * first, then the intrinsic ones, then the default. A ratio supplies a single missing side ahead
 * of the later fallbacks, and is ignored when both sides are already known.
 */
#include "pack/block/object_sizing.h"

#include <algorithm>

namespace zelvar::object_sizing {
namespace {

double height_from(double w, double r) { return r == 0 ? 0 : w / r; }

}  // namespace

concrete_object_size default_sizing(const specified_size& s, const intrinsic_size& i, intrinsic_ratio r,
                                    const default_object_size& d) {
  const auto& w = s.specified_width;
  const auto& h = s.specified_height;
  if (w && h) return {*w, *h};
  if (w) return {*w, r ? height_from(*w, *r) : i.intrinsic_height.value_or(d.default_height)};
  if (h) return {r ? *h * *r : i.intrinsic_width.value_or(d.default_width), *h};
  const auto& iw = i.intrinsic_width;
  const auto& ih = i.intrinsic_height;
  if (iw && ih) return {*iw, *ih};
  if (iw) return {*iw, r ? height_from(*iw, *r) : d.default_height};
  if (ih) return {r ? *ih * *r : d.default_width, *ih};
  if (!r) return {d.default_width, d.default_height};
  if (*r == 0) return {0, 0};
  // The largest size of this ratio inside the default one: 300 by 150 with ratio 4 takes min(150,
  // 75), so 300 by 75.
  const double fit = std::min(d.default_height, d.default_width / *r);
  return {fit * *r, fit};
}

concrete_object_size contain_or_cover_size(contain_or_cover fit, const constraint_rectangle& c, intrinsic_ratio r) {
  if (!r) return {c.constraint_rect_width, c.constraint_rect_height};
  if (*r == 0) return {0, 0};
  // The height at which the object is as wide as the rectangle. For 100 by 100 and ratio 2 it is
  // 50: contain gives 100 by 50, cover 200 by 100.
  const double by_width = c.constraint_rect_width / *r;
  const double h = fit == contain_or_cover::contain ? std::min(c.constraint_rect_height, by_width)
                                                    : std::max(c.constraint_rect_height, by_width);
  return {h * *r, h};
}

}  // namespace zelvar::object_sizing
