/*
 * Decides sizes along an axis from style limits, intrinsic sizes and measured content. Sizes that
 * style alone settles are found without layout, and content is measured through a callback only
 * when nothing else gives a size. Minimums and maximums come from the resolve functions as
 * content-box values, so they can be compared directly.
 */
#include "pack/block/sizing.h"

#include <algorithm>

#include "css/syntax/units.h"

namespace zelvar::pack::sizing {
namespace {

// The minimum is applied last and wins: 50 with minimum 30 and maximum 20 gives 30.
double limited(double x, double min, std::optional<double> max) { return std::max(min, max ? std::min(x, *max) : x); }

// A usable ratio to divide by: known and not 0.
std::optional<double> divisor_ratio(std::optional<double> r) {
  if (r && *r != 0) return r;
  return std::nullopt;
}

}  // namespace

std::optional<double> definite_size(resolve::physical_axis a, const css::style::style& s, const resolve::edges& e,
                                    std::optional<double> base) {
  // A content-based minimum cannot be known without measuring, so no size is definite.
  if (resolve::is_content_keyword(resolve::min_size_prop(a, s))) return std::nullopt;
  const auto p = resolve::size_on_axis(a, s, e, base);
  const double n = resolve::min_size_on_axis(a, s, e, base);
  const auto q = resolve::max_size_on_axis(a, s, e, base);
  // A minimum that reaches the size or the maximum settles the result, even when the size is
  // `auto` or the maximum a keyword: minimum 60 with maximum 50 gives 60.
  if ((p && n >= *p) || (q && n >= *q)) return n;
  if (!p || resolve::is_content_keyword(resolve::max_size_prop(a, s))) return std::nullopt;
  return limited(*p, n, q);
}

// `b` is the size on axis `a` and `c` the one across it, which `xn` and `xm` limit. An image of
// 200 x 100 asked for its height with a maximum width of 100 has c = 200 and b = 100, giving 50.
double replaced_size_on_axis(resolve::physical_axis a, std::optional<double> x, std::optional<double> xm,
                             std::optional<double> iw, std::optional<double> ih, std::optional<double> ratio,
                             double xn) {
  const double default_w = css::units::px_to_pt(300), default_h = css::units::px_to_pt(150);
  const auto rd = divisor_ratio(ratio);
  double b, c;
  if (a == resolve::physical_axis::ax_vertical) {
    std::optional<double> bb;
    if (x) {
      c = *x;
      bb = rd ? c / *rd : ih ? *ih : default_h;
    } else if (iw) {
      c = *iw;
    } else if (ih && ratio) {
      c = *ih * *ratio;
      bb = *ih;
    } else {
      c = default_w;
    }
    // Reached without `bb` when the width is intrinsic or the default; the intrinsic height then
    // goes before the ratio.
    b = bb ? *bb : ih ? *ih : rd ? c / *rd : default_h;
  } else {
    std::optional<double> cc;
    if (x) {
      cc = *x;
      b = ratio ? *x * *ratio : iw.value_or(default_w);
    } else if (iw) {
      b = *iw;
      cc = ih;
    } else if (ih) {
      cc = *ih;
      b = ratio ? *ih * *ratio : default_w;
    } else {
      b = default_w;
    }
    c = cc ? *cc : rd ? b / *rd : default_h;
  }
  // Also keeps the divisions below from dividing by 0.
  if (c <= 0) return b;
  if (xm && c > *xm) return b * *xm / c;
  if (xn > c) return b * xn / c;
  return b;
}

double measure_inline_size(resolve::physical_axis o, const css::style::style& s, const resolve::edges& e,
                           sizing_method method, std::optional<double> cb, std::optional<double> cm,
                           double body_extent, const std::function<std::pair<double, double>()>& content) {
  const double min_o = resolve::min_size_on_axis(o, s, e, cb);
  std::optional<double> max_o = resolve::max_size_on_axis(o, s, e, cb);
  if (max_o) max_o = std::max(min_o, *max_o);
  std::optional<double> size = resolve::size_on_axis(o, s, e, cb);
  // Matters only without `cb`, for percentages: 50% with a body extent of 600 and `cm` 400 gives
  // 200.
  if (!size) size = resolve::size_on_axis(o, s, e, cm ? std::min(body_extent, *cm) : body_extent);
  if (!size) {
    if (method == sizing_method::stretch_fit && cb) {
      size = std::max(0.0, *cb - e.edges_mbp);
    } else {
      const auto [mn, mx] = content();
      // Fits the content into the space left: contents of 50 to 300 in 200 with edges of 20 give
      // 180. Without `cb` nothing restricts the maximum.
      size = cb ? std::max(mn, std::min(std::max(0.0, *cb - e.edges_mbp), mx)) : mx;
    }
  }
  return limited(*size, min_o, max_o);
}

std::pair<double, double> multicol_content_size(std::int64_t count, double gap, std::optional<double> column_width,
                                                double min_content, double max_content) {
  const double n = double(count);
  // Gaps lie between columns only: three columns of 100 with gaps of 10 make 320.
  const double gaps = (n - 1) * gap;
  if (column_width) return {gaps + n * *column_width, gaps + n * *column_width};
  return {n * min_content + gaps, n * max_content + gaps};
}

}  // namespace zelvar::pack::sizing
