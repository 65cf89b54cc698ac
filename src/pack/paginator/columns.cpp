#include "pack/paginator/columns.h"

#include <algorithm>

namespace zelvar::pack::columns {

columns_info make_columns_info(double width, std::int64_t count, double gap) {
  const std::int64_t n = std::max<std::int64_t>(count, 1);
  return {(width - static_cast<double>(n - 1) * gap) / static_cast<double>(n), gap, n};
}

std::vector<areas::area> column_areas(css::box::direction direction, const columns_info& info,
                                      const areas::area& a) {
  const std::int64_t n = std::max<std::int64_t>(info.column_total, 1);
  const double w = info.column_width, g = info.gap_width;
  std::vector<areas::area> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const double offset = static_cast<double>(i) * (w + g);
    if (direction == css::box::direction::rtl)
      out.push_back({a.top, a.bottom, a.right - offset - w, a.right - offset});
    else
      out.push_back({a.top, a.bottom, a.left + offset, a.left + offset + w});
  }
  return out;
}

double rule_x(const columns_info& info, double left, std::int64_t k) {
  const double kd = static_cast<double>(k);
  return left + kd * info.column_width + (kd - 1) * info.gap_width + info.gap_width / 2;
}

double retry_unit(double line_height) { return std::max(line_height, 0.5); }

std::optional<double> next_retry_limit(double top, double unit, double y, double b2) {
  if (top <= unit + b2) return std::nullopt;
  if (y < b2) return b2;
  if (top <= unit + (y + unit)) return std::nullopt;
  return y + unit;
}

}  // namespace zelvar::pack::columns
