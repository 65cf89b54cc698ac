/*
 * Computes image sizes by reducing bitmaps and SVGs to the same intrinsic facts: a width, a height
 * and a ratio of width to height. The content-size functions resolve the style's own width and
 * height, the used-size functions add the intrinsic facts, and `replaced_used_size` does the
 * arithmetic for both kinds. It first converts specified sizes and limits to content-box sizes, so
 * that they can be compared with intrinsic ones, and then branches on which sizes are specified.
 * The order of its last tests matters, since later ones rely on earlier ones having returned.
 */
#include "pack/block/replaced_size.h"

#include <algorithm>
#include <limits>

#include "css/syntax/units.h"
#include "pack/block/box_rules.h"
#include "pack/block/resolve.h"
#include "pack/block/util.h"

namespace zelvar::pack::replaced_size {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// x scaled by num / den; x itself when den is 0 (no proportion to keep).
double scaled(double x, double num, double den) { return den == 0 ? x : x * num / den; }
// num / den, +inf when den is 0 (only positive numerators reach here).
double ratio_of(double num, double den) { return den == 0 ? inf : num / den; }
double at_most(double x, std::optional<double> limit) { return limit ? std::min(x, *limit) : x; }
// A ratio of 0 gives a height of 0 instead of a division by zero.
double per_ratio(double x, double ratio) { return ratio == 0 ? 0 : x / ratio; }

}  // namespace

size replaced_used_size(const css::style::style& s, const used_style::used_style& u,
                        std::optional<double> height_base, std::optional<double> width_spec,
                        std::optional<double> height_spec, std::optional<double> iw, double width_base,
                        std::optional<double> ih, std::optional<double> ratio) {
  const double hbp = used_style::horizontal_borders_and_padding(u);
  const double vbp = used_style::vertical_borders_and_padding(u);
  // The third field normally includes margins; here it repeats the border sum, as the box-sizing
  // adjustment reads just the first two.
  const resolve::edges he{used_style::horizontal_paddings(u), hbp, hbp};
  const resolve::edges ve{used_style::vertical_paddings(u), vbp, vbp};
  auto content_w = [&](double v) { return resolve::box_sizing_adjust(s, he, v); };
  auto content_h = [&](double v) { return resolve::box_sizing_adjust(s, ve, v); };
  const double min_w = content_w(box_rules::min_width_value(s, width_base));
  // An absent maximum must stay absent, because a 0 here would be a real limit that shrinks the
  // image to nothing.
  std::optional<double> max_w = box_rules::resolve_max_width(s, width_base);
  if (max_w) max_w = content_w(*max_w);
  const double min_h = content_h(box_rules::resolve_min_height(s, height_base));
  std::optional<double> max_h = box_rules::resolve_max_height(s, height_base);
  if (max_h) max_h = content_h(*max_h);
  std::optional<double> w_spec, h_spec;
  if (width_spec) w_spec = content_w(*width_spec);
  if (height_spec) h_spec = content_h(*height_spec);

  // This comes before the specified sizes and the minimums, so neither can enlarge an image with
  // an empty intrinsic side.
  if ((iw && *iw == 0) || (ih && *ih == 0)) return {0, 0};
  const double default_w = css::units::px_to_pt(300), default_h = css::units::px_to_pt(150);

  if (w_spec) {
    const double w = std::max(min_w, at_most(*w_spec, max_w));
    double h;
    if (h_spec) h = *w_spec > 0 ? *h_spec * w / *w_spec : *h_spec;
    else if (ratio) h = per_ratio(w, *ratio);
    else h = ih.value_or(default_h);
    return {w, std::max(min_h, at_most(h, max_h))};
  }
  // The width follows from the height after limiting: a height of 100 capped at 80 with ratio 2
  // gives a width of 160, which its own limits may still change without altering the height.
  if (h_spec) {
    const double h = std::max(min_h, at_most(*h_spec, max_h));
    const double w = ratio ? h * *ratio : iw.value_or(default_w);
    return {std::max(min_w, at_most(w, max_w)), h};
  }

  // With neither size specified, intrinsic sizes come first, then what the ratio derives from
  // them, then the defaults. A ratio alone fills the containing width: ratio 2 in a width of 300
  // gives 300 x 150.
  double w, h;
  if (iw && ih) std::tie(w, h) = std::pair{*iw, *ih};
  else if (iw && ratio) std::tie(w, h) = std::pair{*iw, per_ratio(*iw, *ratio)};
  else if (iw) std::tie(w, h) = std::pair{*iw, default_h};
  else if (ih && ratio) std::tie(w, h) = std::pair{*ih * *ratio, *ih};
  else if (ratio) std::tie(w, h) = std::pair{width_base, per_ratio(width_base, *ratio)};
  else if (ih) std::tie(w, h) = std::pair{default_w, *ih};
  else std::tie(w, h) = std::pair{default_w, default_h};

  // A minimum above the maximum wins. Raising the maximum here lets the returns below use it
  // directly without checking the minimum again.
  if (max_w && *max_w < min_w) max_w = min_w;
  if (max_h && *max_h < min_h) max_h = min_h;
  // One side is too small and the other too large, so no scaling can satisfy both; each takes its
  // own limit and the ratio is given up.
  if (max_w && h < min_h && w > *max_w) return {*max_w, min_h};
  if (max_h && w < min_w && h > *max_h) return {min_w, *max_h};
  if (w < min_w && h < min_h) {
    // Both sides are too small, and the one needing the larger factor decides. For 10 x 20 with
    // minimums of 40 and 40 the factors are 4 and 2, so the width leads and the result is 40 x 80.
    if (ratio_of(min_h, h) < ratio_of(min_w, w)) return {min_w, at_most(scaled(h, min_w, w), max_h)};
    return {at_most(scaled(w, min_h, h), max_w), min_h};
  }
  // Both sides exceed limits that are at least 0, so neither divisor is 0. The smaller factor
  // decides: 400 x 200 limited to 200 x 150 gives factors 0.5 and 0.75, hence 200 x 100.
  if (max_w && w > *max_w && max_h && h > *max_h) {
    if (*max_w / w > *max_h / h) return {std::max(min_w, w * *max_h / h), *max_h};
    return {*max_w, std::max(min_h, h * *max_w / w)};
  }
  // From here on at most one side is out of range. The other is scaled with it and then held to
  // its own limit: 100 x 50 with minimum height 100 and maximum width 150 would scale to 200 x 100
  // and ends as 150 x 100.
  if (h < min_h) return {at_most(scaled(w, min_h, h), max_w), min_h};
  if (max_h && h > *max_h) return {std::max(min_w, w * *max_h / h), *max_h};
  if (w < min_w) return {min_w, at_most(scaled(h, min_w, w), max_h)};
  if (max_w && w > *max_w) return {*max_w, std::max(min_h, h * *max_w / w)};
  return {w, h};
}

size image_used_size(const css::style::style& s, const used_style::used_style& u, std::optional<double> height_base,
                     const images::image_id& image, std::optional<double> width, std::optional<double> height,
                     double width_base) {
  const auto pts =
      util::calc_image_size_in_points(css::style::image_resolution(s), css::style::image_orientation(s), image);
  // The 0 stands in for an undefined ratio and is not used further, since a height of 0 makes
  // `replaced_used_size` return early.
  const double ratio = pts.h == 0 ? 0 : pts.w / pts.h;
  return replaced_used_size(s, u, height_base, width, height, pts.w, width_base, pts.h, ratio);
}

size svg_used_size(const css::style::style& s, const used_style::used_style& u, std::optional<double> height_base,
                   const svg_intrinsic_sizing& svg, std::optional<double> width, std::optional<double> height,
                   double width_base) {
  std::optional<double> iw, ih;
  if (svg.width) iw = css::units::px_to_pt(*svg.width);
  if (svg.height) ih = css::units::px_to_pt(*svg.height);
  return replaced_used_size(s, u, height_base, width, height, iw, width_base, ih, svg.ratio);
}

size image_content_size(const css::style::style& s, const used_style::used_style& u,
                        std::optional<double> height_base, bool ignore_width, const images::image_id& image,
                        double width_base) {
  // No width means the same as `auto` further down, so the height or the intrinsic size then
  // determines the width.
  const auto w = ignore_width ? std::nullopt : box_rules::resolve_width(s, width_base);
  return image_used_size(s, u, height_base, image, w, box_rules::resolve_height(s, height_base), width_base);
}

size svg_content_size(const css::style::style& s, const used_style::used_style& u,
                      std::optional<double> height_base, bool ignore_width, const svg_intrinsic_sizing& svg,
                      double width_base) {
  const auto w = ignore_width ? std::nullopt : box_rules::resolve_width(s, width_base);
  return svg_used_size(s, u, height_base, svg, w, box_rules::resolve_height(s, height_base), width_base);
}

}  // namespace zelvar::pack::replaced_size
