#include "pack/block/minmax.h"

#include <algorithm>
#include <numeric>

#include "pack/block/resolve.h"

namespace zelvar::pack::minmax {
namespace {

namespace cbox = css::box;

double limited(double v, const own_limits& l) {
  return std::max(l.min_width, l.max_width ? std::min(*l.max_width, v) : v);
}

}  // namespace

own_limits own_width_limits(const css::style::style& s, const used_style::used_style& u, bool ignore_width) {
  const double hbp = used_style::horizontal_borders_and_padding(u);
  const resolve::edges e{used_style::horizontal_paddings(u), hbp, hbp};
  own_limits l;
  if (const auto* w = std::get_if<cbox::width_length>(&s.width); w && !ignore_width)
    l.width = resolve::box_sizing_adjust(s, e, w->value);
  if (const auto* mn = std::get_if<cbox::min_width_length>(&css::style::min_width(s)))
    l.min_width = resolve::box_sizing_adjust(s, e, mn->value);
  if (const auto* mx = std::get_if<cbox::max_width_length>(&css::style::max_width(s)))
    l.max_width = resolve::box_sizing_adjust(s, e, mx->value);
  return l;
}

min_max standard_finish(double mn, double mx, double ov, const own_limits& l, double z) {
  if (l.width) mn = mx = *l.width;
  const double min1 = limited(mn, l);
  return {min1 + z, limited(mx, l) + z, std::max(limited(ov, l), min1) + z};
}

min_max multicol_fixed(double z, std::int64_t count, double gap, double column_width) {
  const double n = double(count);
  const double v = z + (n - 1) * gap + n * column_width;
  return {v, v, v};
}

min_max multicol_repeat(const min_max& v, double z, std::int64_t count, double gap) {
  const double n = double(count);
  auto repeat = [&](double x) { return n * (x - z) + (n - 1) * gap + z; };
  return {repeat(v.min), repeat(v.max), repeat(v.overflow)};
}

std::pair<double, double> grid_min_max(const std::vector<double>& mins, const std::vector<double>& maxs,
                                       double spacing) {
  const double around = spacing * double(mins.size() + 1);
  return {std::accumulate(mins.begin(), mins.end(), 0.0) + around,
          std::accumulate(maxs.begin(), maxs.end(), 0.0) + around};
}

std::pair<double, double> table_min_max(double grid_min, double grid_max, const own_limits& l) {
  const double a = std::max(l.min_width, grid_min);
  const double b = l.max_width ? std::min(grid_max, *l.max_width) : grid_max;
  if (l.width) return {std::max(*l.width, a), std::max(*l.width, a)};
  return {a, std::max(b, l.min_width)};
}

std::pair<double, double> cell_edges(bool collapse, double bl, double pl, double br, double pr) {
  const double f = collapse ? 0.5 : 1;
  return {bl * f + pl, br * f + pr};
}

std::pair<double, double> cell_limits(double mn, double mx, std::optional<double> min_width,
                                      std::optional<double> max_width) {
  if (min_width) mn = std::max(mn, *min_width);
  if (max_width) mx = std::min(mx, min_width ? std::max(*min_width, *max_width) : *max_width);
  return {mn, mx};
}

}  // namespace zelvar::pack::minmax
