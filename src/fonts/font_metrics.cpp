/*
 * Orders two metrics or box records by passing their fields, paired in declaration order, to one
 * shared comparison that stops at the first difference.
 */
#include "fonts/font_metrics.h"

#include <initializer_list>
#include <utility>

namespace zelvar::font_metrics {

namespace {
// The first pair that is ordered and unequal decides.
std::weak_ordering compare_fields(std::initializer_list<std::pair<float, float>> fields) {
  for (auto [a, b] : fields) {
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
  }
  return std::weak_ordering::equivalent;
}
}  // namespace

std::weak_ordering operator<=>(const font_metrics_scaled& a, const font_metrics_scaled& b) {
  return compare_fields({{a.up, b.up},
                         {a.down, b.down},
                         {a.gap, b.gap},
                         {a.underline_thick, b.underline_thick},
                         {a.underline_pos, b.underline_pos}});
}

// For the boxes {0, -2, 10, 8} and {0, -1, 5, 5} the x_min pair ties, then -2 < -1 gives less; the
// larger x_max and y_max no longer count.
std::weak_ordering operator<=>(const font_bbox_scaled& a, const font_bbox_scaled& b) {
  return compare_fields({{a.x_min, b.x_min}, {a.y_min, b.y_min}, {a.x_max, b.x_max}, {a.y_max, b.y_max}});
}

}  // namespace zelvar::font_metrics
