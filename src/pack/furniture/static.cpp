#include "pack/furniture/static.h"

#include <algorithm>
#include <cstddef>

#include "base/abort.h"
#include "pack/block/minmax.h"
#include "pack/table/auto_table_layout.h"

namespace zelvar::pack::static_ {
namespace {

namespace box = css::box;

// A length as it is, a percentage of avail, or both; none for the rest.
template <class Length, class Percent, class PercentPlusLength, class V>
std::optional<double> against(const V& v, double avail) {
  if (const auto* l = std::get_if<Length>(&v)) return l->value;
  if (const auto* p = std::get_if<Percent>(&v)) return p->value * avail / 100;
  if (const auto* pl = std::get_if<PercentPlusLength>(&v)) return pl->percent * avail / 100 + pl->length;
  return std::nullopt;
}

double margin_of(const box::margin& m, double avail) {
  return against<box::margin_length, box::margin_percent, box::margin_percent_plus_length>(m, avail).value_or(0);
}
double padding_of(const box::padding& p, double avail) {
  return against<box::padding_length, box::padding_percent, box::padding_percent_plus_length>(p, avail).value_or(0);
}

// Inside and outside follow the page side and win over left and right
// unless they are auto.
double horizontal_margins(const page_info& pi, const css::style::style& s, double avail) {
  const bool right_page = is_right_page(pi);
  const box::margin& inside = css::style::margin_inside(s);
  const box::margin& outside = css::style::margin_outside(s);
  const box::margin& left_alt = right_page ? inside : outside;
  const box::margin& right_alt = right_page ? outside : inside;
  const auto is_auto = [](const box::margin& m) { return std::holds_alternative<box::margin_auto>(m); };
  return margin_of(is_auto(left_alt) ? s.margin_left : left_alt, avail) +
         margin_of(is_auto(right_alt) ? s.margin_right : right_alt, avail);
}

double horizontal_extra(const page_info& pi, const css::style::style& s, double avail) {
  return css::style::border_left_width(s) + css::style::border_right_width(s) + padding_of(s.padding_left, avail) +
         padding_of(s.padding_right, avail) + horizontal_margins(pi, s, avail);
}

// Only lengths limit a margin box's width; percentages and keywords in
// min-width and max-width are not applied to the row.
std::optional<double> min_length(const css::style::style& s) {
  const auto* l = std::get_if<box::min_width_length>(&css::style::min_width(s));
  return l ? std::optional<double>(l->value) : std::nullopt;
}
double limit_by_max(double w, const css::style::style& s) {
  const auto* mx = std::get_if<box::max_width_length>(&css::style::max_width(s));
  if (!mx) return w;
  const auto mn = min_length(s);
  return std::min(w, mn ? std::max(*mn, mx->value) : mx->value);
}

bool is_fixed(const width_info& i) { return std::holds_alternative<fixed_width>(i.width); }
double fixed_of(const width_info& i) { return std::get<fixed_width>(i.width).w; }
const min_max_width& min_max_of(const width_info& i) { return std::get<min_max_width>(i.width); }

// The outer width a fixed box asks for.
double fixed_outer(const width_info& i) { return fixed_of(i) + i.extra; }

const width_info zero_default{fixed_width{0}, 0};

// Shares avail between auto columns by the automatic table layout.
std::vector<double> distribute(const std::vector<std::pair<double, double>>& min_max, double avail) {
  auto_table_layout::columns cols;
  for (const auto& [mn, mx] : min_max) cols.push_back({box::width_auto{}, mn, mx, 0, false});
  const auto used = auto_table_layout::set_used_based_on_spec(cols, avail);
  if (used.size() != min_max.size()) abort::abort("cal_lcr_width: doom.");
  std::vector<double> out;
  for (const auto& c : used) out.push_back(c.usedw);
  return out;
}

// A box's width information short of measuring its content: an auto-width
// box with content comes back with a zero min-max width, which `measure`
// fills in.
std::optional<width_info> unmeasured_width_info(const page_info& pi, const css::style::style& style,
                                                const std::optional<shared<prepack::block>>& content, double avail) {
  const double extra = horizontal_extra(pi, style, avail);
  const auto w = against<box::width_length, box::width_percent, box::width_percent_plus_length>(style.width, avail);
  if (w) {
    double v = *w;
    if (const auto mn = min_length(style)) v = std::max(v, *mn);
    return width_info{fixed_width{limit_by_max(v, style)}, extra};
  }
  if (!content) return std::nullopt;
  return width_info{min_max_width{}, extra};
}

void measure(width_info& info, const page_info& pi, const css::style::style& style, const prepack::block& content,
             double avail) {
  const minmax::min_max m = minmax::block_min_max(pi, false, false, content, avail - info.extra).widths;
  double mn = m.min;
  if (const auto l = min_length(style)) mn = std::max(mn, *l);
  info.width = min_max_width{mn, limit_by_max(m.max, style)};
}

bool is_auto(const std::optional<width_info>& i) { return i && !is_fixed(*i); }

}  // namespace

std::optional<width_info> margin_box_width_info(const page_info& pi, const css::style::style& style,
                                                const std::optional<shared<prepack::block>>& content, double avail) {
  std::optional<width_info> info = unmeasured_width_info(pi, style, content, avail);
  if (is_auto(info)) measure(*info, pi, style, **content, avail);
  return info;
}

lcr_widths lcr_width_of_infos(const std::optional<width_info>& left, const std::optional<width_info>& centre,
                              const std::optional<width_info>& right, double avail) {
  if (!centre) {
    const width_info& l = left ? *left : zero_default;
    const width_info& r = right ? *right : zero_default;
    double lw = 0, rw = 0;
    if (is_fixed(l)) {
      lw = fixed_outer(l);
      rw = is_fixed(r) ? fixed_outer(r) : avail - lw;
    } else if (!is_fixed(r)) {
      const auto used = distribute({{min_max_of(l).min + l.extra, min_max_of(l).max + l.extra},
                                    {min_max_of(r).min + r.extra, min_max_of(r).max + r.extra}},
                                   avail);
      lw = used[0], rw = used[1];
    } else {
      rw = fixed_outer(r);
      lw = avail - rw;
    }
    return {lw, avail - lw - rw, rw};
  }

  // An absent side takes its neighbour's need, so the centre stays centred.
  const width_info& c = *centre;
  const width_info& s1 = left ? *left : right ? *right : zero_default;
  const width_info& s2 = right ? *right : left ? *left : zero_default;
  if (is_fixed(c)) {
    const double cw = fixed_outer(c);
    const double side = (avail - cw) * 0.5;
    return {side, cw, side};
  }
  if (!is_fixed(s1) && !is_fixed(s2)) {
    const double side_extra = std::max(s1.extra, s2.extra);
    const double side_min = std::max(min_max_of(s1).min, min_max_of(s2).min) + side_extra;
    const double side_max = std::max(min_max_of(s1).max, min_max_of(s2).max) + side_extra;
    const auto used = distribute(
        {{side_min, side_max}, {min_max_of(c).min + c.extra, min_max_of(c).max + c.extra}, {side_min, side_max}},
        avail);
    return {used[0], used[1], used[2]};
  }
  // One side is fixed: both sides take the larger outer need of the two. A
  // fixed box's need includes its extra on either side of the row, so that
  // its borders and paddings never push into the centre box.
  const auto need = [](const width_info& i) { return is_fixed(i) ? fixed_outer(i) : min_max_of(i).min + i.extra; };
  const double side = std::max(need(s1), need(s2));
  return {side, avail - 2 * side, side};
}

// Measuring a box's content runs block layout over it, which costs more
// than all the rest of a page's margin boxes; and the row reads an auto
// box's measure only where it shares room by it. So only those boxes are
// measured: both sides without a centre box when neither is fixed; beside
// an auto centre box, the auto sides, and the centre too when no side that
// the centre's room is taken from is fixed. A fixed centre reads nothing.
lcr_widths cal_lcr_width(const page_info& pi, const row_box& left, const row_box& centre, const row_box& right,
                         double avail) {
  const auto info = [&](const row_box& b) {
    return b.style ? unmeasured_width_info(pi, *b.style, b.content, avail) : std::nullopt;
  };
  std::optional<width_info> l = info(left), c = info(centre), r = info(right);
  bool measure_sides = false, measure_centre = false;
  if (!c) {
    measure_sides = is_auto(l) && is_auto(r);
  } else if (is_auto(c)) {
    // The centre stays centred: an absent side takes its neighbour's need.
    const std::optional<width_info>& s1 = l ? l : r;
    const std::optional<width_info>& s2 = r ? r : l;
    measure_sides = true;
    measure_centre = is_auto(s1) && is_auto(s2);
  }
  if (measure_sides && is_auto(l)) measure(*l, pi, *left.style, **left.content, avail);
  if (measure_centre) measure(*c, pi, *centre.style, **centre.content, avail);
  if (measure_sides && is_auto(r)) measure(*r, pi, *right.style, **right.content, avail);
  return lcr_width_of_infos(l, c, r, avail);
}

areas::area region_area(css::page::region r, const areas::area& o, const areas::area& b) {
  using css::page::region;
  switch (r) {
    case region::top_left_corner: return {o.top, b.top, o.left, b.left};
    case region::top_right_corner: return {o.top, b.top, b.right, o.right};
    case region::bottom_left_corner: return {b.bottom, o.bottom, o.left, b.left};
    case region::bottom_right_corner: return {b.bottom, o.bottom, b.right, o.right};
    case region::top_left:
    case region::top_center:
    case region::top_right: return {o.top, b.top, b.left, b.right};
    case region::bottom_left:
    case region::bottom_center:
    case region::bottom_right: return {b.bottom, o.bottom, b.left, b.right};
    case region::left_top:
    case region::left_middle:
    case region::left_bottom: return {b.top, b.bottom, o.left, b.left};
    case region::right_top:
    case region::right_middle:
    case region::right_bottom: return {b.top, b.bottom, b.right, o.right};
    case region::zelvar_overlay: return b;
    default: break;
  }
  abort::abort("region_area: not a margin box region");
}

row_areas place_row(const areas::area& row, const lcr_widths& w) {
  const areas::area left{row.top, row.bottom, row.left, row.left + w.left};
  const areas::area right{row.top, row.bottom, row.right - w.right, row.right};
  if (w.centre == 0) return {left, {row.top, row.bottom, left.right, right.left}, right};
  const double c = row.left + (row.right - row.left) * 0.5;
  return {left, {row.top, row.bottom, c - w.centre * 0.5, c + w.centre * 0.5}, right};
}

column_areas share_side_column(const areas::area& side, std::optional<double> top, std::optional<double> middle,
                               std::optional<double> bottom) {
  const double j = side.top - side.bottom;
  const auto band = [&](double high, double low) { return areas::area{high, low, side.left, side.right}; };
  if (middle && (top || bottom)) {
    const double n = top && bottom ? std::max(*top, *bottom) : top ? *top : *bottom;
    const double m = *middle;
    double s = j / 3;
    if (m + n > 0) {
      if (2 * n + m == 0) abort::abort("division by zero: static:pack_verti_staticboxes");
      s = (j - m * j / (2 * n + m)) * 0.5;
    }
    return {band(side.top, side.top - s), band(side.top - s, side.bottom + s), band(side.bottom + s, side.bottom)};
  }
  if (!middle && top && bottom) {
    const double top_share = *top + *bottom > 0 ? *top * j / (*top + *bottom) : j * 0.5;
    const double bottom_share = j - top_share;
    return {band(side.top, side.top - top_share), band(side.top - top_share, side.bottom + bottom_share),
            band(side.bottom + bottom_share, side.bottom)};
  }
  return {side, side, side};
}

}  // namespace zelvar::pack::static_
