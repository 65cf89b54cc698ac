/*
 * Builds descriptors from @font-face rules and scores a face against a requested style. The four
 * penalties are computed independently; only their comparison ranks them.
 */
#include "fonts/system/font_desc.h"

#include <algorithm>
#include <cstdlib>

namespace zelvar::font_desc {

using css::fonts::font_style;
using css::fonts::font_variant_caps;

font_desc from_font_face(const css::fonts::font_face& rule) {
  font_desc d;
  d.family = rule.family;
  d.unicode_range = rule.unicode_range;
  d.lang = rule.lang;
  d.desc0.origin = font_desc_origin::font_desc_origin_font_face;
  d.desc0.style = rule.style;
  d.desc0.weight = rule.weight.value;
  // The enum counts from 0 and the descriptor from 1; quality shifts the request's stretch in the
  // same way.
  d.desc0.width = static_cast<int>(rule.width) + 1;
  d.desc0.variant_caps = rule.variant_caps;
  // Only the exact spelling marks the default family's own faces.
  d.desc0.fallback = rule.family == "serif";
  return d;
}

namespace {

// Breaks ties between equally distant weights. For a request of 400, 500 costs 100 - 2 = 98 and
// 300 costs 100; for 300, 200 costs 99 and 400 costs 100.
int weight_adjustment(std::int64_t r, std::int64_t d) {
  if (r >= 400 && r <= 500) {
    if (d >= 400 && d < r) return -1;
    if (d >= r && d <= 500) return -2;
    return 0;
  }
  if (r < 400) return d < r ? -1 : 0;
  return d > r ? -1 : 0;
}

}  // namespace

font_desc_quality quality(const font_desc0& d, const css::fonts::font_props& request) {
  font_desc_quality q;
  bool want_upright = request.style == font_style::normal;
  bool is_upright = d.style == font_style::normal;
  // Every style other than normal counts alike.
  q.style = want_upright != is_upright ? 1000 : 0;

  int width = d.width >= 1 && d.width <= 9 ? d.width : 3;
  q.stretch = std::abs(100 * (static_cast<int>(request.stretch) + 1) - 100 * width);

  std::int64_t r = request.weight.value;
  std::int64_t dist = r > d.weight ? r - d.weight : d.weight - r;
  // An exact match at 400 would come to -2 without the clamp.
  q.weight = std::max<std::int64_t>(0, dist + weight_adjustment(r, d.weight));

  auto rc = request.variant_caps;
  auto dc = d.variant_caps;
  // Other capitals values cost nothing.
  bool mismatch = (dc == font_variant_caps::font_variant_caps_normal && rc == font_variant_caps::small_caps) ||
                  (dc == font_variant_caps::small_caps && rc == font_variant_caps::font_variant_caps_normal);
  q.caps = mismatch ? 1000 : 0;
  return q;
}

}  // namespace zelvar::font_desc
