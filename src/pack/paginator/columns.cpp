#include "pack/paginator/columns.h"

#include <algorithm>
#include <cmath>

namespace zelvar::pack::columns {

columns_info make_columns_info(double width, std::int64_t count, double gap) {
  const std::int64_t n = std::max<std::int64_t>(count, 1);
  return {(width - static_cast<double>(n - 1) * gap) / static_cast<double>(n), gap, n};
}

namespace {

// A step every edge of the columns can be rounded to with the sum and the
// difference of any two such values still exact: the spacing of doubles
// at twice the largest edge, so that an edge rounded up past a power of
// two stays on it. None when the edges are all zero, not finite, or so
// small that the step would vanish.
std::optional<double> edge_step(const std::vector<areas::area>& cols, const areas::area& a) {
  double m = std::max(std::abs(a.left), std::abs(a.right));
  for (const areas::area& c : cols) m = std::max({m, std::abs(c.left), std::abs(c.right)});
  if (!(m > 0) || !std::isfinite(m)) return std::nullopt;
  const double step = std::ldexp(1.0, std::ilogb(m) - 51);
  if (!(step > 0)) return std::nullopt;
  return step;
}

double on_step(double x, double step) { return std::nearbyint(x / step) * step; }

}  // namespace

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
  if (n == 1) return out;
  // Content takes its width as right edge less left, and each column's
  // edges round differently where they lie: columns meant to be one width
  // came out a few last bits apart, so nothing laid out in one column was
  // known to be laid out at the width of the next. The width and the edge
  // the column is cut from (left for ltr, right for rtl) are rounded to a
  // step all edges can hold exactly; the other edge is then that edge plus
  // or minus the width, with no rounding, and every column is the same
  // width to the bit.
  const std::optional<double> step = edge_step(out, a);
  if (!step) return out;
  const double width = on_step(w, *step);
  for (areas::area& c : out) {
    if (direction == css::box::direction::rtl) {
      c.right = on_step(c.right, *step);
      c.left = c.right - width;
    } else {
      c.left = on_step(c.left, *step);
      c.right = c.left + width;
    }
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
