#include "pack/block/areas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_util.h"
#include "css/style/style.h"
#include "base/abort.h"
#include "css/style/queries.h"
#include "pack/block/box_rules.h"
#include "pack/block/fits.h"
#include "pack/block/resolve.h"
#include "prepack/used_style.h"

namespace zelvar::pack::areas {
namespace {

bool spans_full_width(const area& a, const area& c) { return a.left <= c.left && a.right >= c.right; }

areas nothing_left_at_bottom(const area& c) { return areas{area{c.bottom, c.bottom, c.left, c.right}, {}, 0}; }

// Left edge x and right edge = x + used width, each moved with the
// set_left / set_right rule against the old container.
areas content_from_left(const used_style::used_style& u, areas&& a, double left) {
  return set_right(set_left(std::move(a), left), left + u.used_width);
}

}  // namespace

areas from_area(const area& a) { return areas{a, {a}, 0}; }

areas replace_area(const areas& a, const area& r) { return areas{r, {r}, a.fragmn_cost}; }

areas add_fragmn_cost(const areas& a, double cost) {
  areas out = a;
  out.fragmn_cost += cost;
  return out;
}

void set_top_in(areas& a, double y) {
  const double old_top = a.container.top;
  a.container.top = y;
  if (a.available.empty()) {
    if (y > old_top) a.available.push_back(a.container);
    return;
  }
  auto it = std::find_if(a.available.begin(), a.available.end(), [y](const area& s) { return !(s.bottom >= y); });
  a.available.erase(a.available.begin(), it);
  if (!a.available.empty()) a.available.front().top = y;
}
areas set_top(areas&& a, double y) {
  set_top_in(a, y);
  return std::move(a);
}
areas set_top(const areas& a, double y) { return set_top(areas(a), y); }

void set_bottom_in(areas& a, double y) {
  const double old_bottom = a.container.bottom;
  a.container.bottom = y;
  if (a.available.empty()) {
    if (y < old_bottom) a.available.push_back(a.container);
    return;
  }
  auto it = std::find_if(a.available.rbegin(), a.available.rend(), [y](const area& s) { return !(y >= s.top); });
  a.available.erase(it.base(), a.available.end());
  if (!a.available.empty()) a.available.back().bottom = y;
}
areas set_bottom(areas&& a, double y) {
  set_bottom_in(a, y);
  return std::move(a);
}
areas set_bottom(const areas& a, double y) { return set_bottom(areas(a), y); }

areas shrink_top(areas&& a, double x) {
  const double y = a.container.top - x;
  return set_top(std::move(a), y);
}
areas shrink_top(const areas& a, double x) { return set_top(a, a.container.top - x); }

areas shrink_bottom(areas&& a, double x) {
  const double y = a.container.bottom + x;
  return set_bottom(std::move(a), y);
}
areas shrink_bottom(const areas& a, double x) { return set_bottom(a, a.container.bottom + x); }

area clip_left(const area& a, double x, double old_left) {
  area out = a;
  if (a.left <= x || a.left <= old_left) out.left = x;
  return out;
}

area clip_right(const area& a, double x, double old_right) {
  area out = a;
  if (a.right >= x || a.right >= old_right) out.right = x;
  return out;
}

areas set_left(areas&& a, double x) {
  const double old_left = a.container.left;
  a.container.left = x;
  for (area& s : a.available) s = clip_left(s, x, old_left);
  return std::move(a);
}
areas set_left(const areas& a, double x) { return set_left(areas(a), x); }

areas set_right(areas&& a, double x) {
  const double old_right = a.container.right;
  a.container.right = x;
  for (area& s : a.available) s = clip_right(s, x, old_right);
  return std::move(a);
}
areas set_right(const areas& a, double x) { return set_right(areas(a), x); }

std::optional<areas> skip_to_wider(const areas& a) {
  if (a.available.size() < 2) return std::nullopt;
  const double w = area_width(a.available.front());
  auto it = std::find_if(a.available.begin() + 1, a.available.end(),
                         [w](const area& s) { return area_width(s) > w; });
  if (it == a.available.end()) return std::nullopt;
  const area& c = a.container;
  return areas{area{it->top, c.bottom, c.left, c.right}, strip_list(it, a.available.end()), a.fragmn_cost};
}

double full_width_bottom_top(const areas& a) {
  const area& c = a.container;
  if (c.top < c.bottom) return c.top;
  if (a.available.empty() || !spans_full_width(a.available.back(), c)) return c.bottom;
  double top = a.available.back().top;
  for (auto it = a.available.rbegin() + 1; it != a.available.rend() && spans_full_width(*it, c); ++it) top = it->top;
  return top;
}

areas content_areas(const used_style::used_style& u, areas a) {
  const double left =
      a.container.left + used_style::used_margin_left(u) + used_style::border_left_width(u) + u.used_padding_left;
  return content_from_left(u, std::move(a), left);
}

areas content_areas_with_offset(const used_style::used_style& u, areas a) {
  const double left = a.container.left + used_style::used_margin_left(u) + used_style::border_left_width(u) +
                      u.used_padding_left + used_style::used_offset_left(u);
  return content_from_left(u, std::move(a), left);
}

areas content_areas_inside_margin(const used_style::used_style& u, areas a) {
  const double left = a.container.left + used_style::border_left_width(u) + u.used_padding_left;
  return content_from_left(u, std::move(a), left);
}

bool float_on_right(const css::box::float_placement& placement, bool right_page) {
  if (std::holds_alternative<css::box::float_placement_right>(placement)) return true;
  if (std::holds_alternative<css::box::float_placement_inside>(placement)) return !right_page;
  if (std::holds_alternative<css::box::float_placement_outside>(placement)) return right_page;
  return false;
}

areas narrow_beside_float(const css::style::style& float_style, const used_style::used_style& float_used,
                          bool right_page, const areas& outer, const areas& after, bool runs_on) {
  const area& oc = outer.container;
  const double level = after.container.top;
  strip_list strip;
  strip_list below;
  if (runs_on) {
    strip = outer.available;
  } else {
    strip = set_bottom(outer, level).available;
    if (strip.empty()) strip.push_back(area{level, level, oc.left, oc.right});
    below = set_top(outer, level).available;
  }
  if (float_on_right(float_style.float_placement, right_page)) {
    const double edge = after.container.left - used_style::left_edge_width(float_used);
    if (edge < oc.right)
      for (area& s : strip) s = clip_right(s, edge, oc.right);
  } else {
    const double edge = after.container.right + used_style::right_edge_width(float_used);
    if (edge > oc.left)
      for (area& s : strip) s = clip_left(s, edge, oc.left);
  }
  strip.insert(strip.end(), below.begin(), below.end());
  return areas{oc, std::move(strip), outer.fragmn_cost + after.fragmn_cost};
}

areas float_box_areas(const css::style::style& float_style, const used_style::used_style& float_used,
                      bool right_page, const areas& a) {
  const area& c = a.container;
  const double w = used_style::margin_box_width(float_used);
  for (const area& s : a.available) {
    if (!fits::fits_loose(w, area_width(s)) && !(s.left == c.left && s.right == c.right)) continue;
    if (float_on_right(float_style.float_placement, right_page)) return from_area(area{s.top, c.bottom, s.right - w, s.right});
    return from_area(area{s.top, c.bottom, s.left, s.left + w});
  }
  return nothing_left_at_bottom(c);
}

std::optional<area> area_fits_normal(const area& reference, css::box::direction direction,
                                     std::optional<double> left_margin, std::optional<double> right_margin,
                                     const used_style::used_style& u, const area& candidate) {
  const double b = used_style::border_box_width(u);
  const double sw = area_width(candidate);
  area out = candidate;
  if (std::isnan(b)) return std::nullopt;  // a width gone wrong fits nowhere
  if (float_util::near(sw, area_width(reference), fits::tolerance)) {
    // A strip as wide as the reference has no float beside it: the box goes
    // there whatever its width, and overflows rather than moving on.
    out.left = candidate.left + left_margin.value_or(0);
    out.right = out.left + b;
    return out;
  }
  if (!left_margin && !right_margin) {
    if (!fits::fits_loose(b, sw)) return std::nullopt;
    out.left = candidate.left + (sw - b) / 2;
    out.right = candidate.right - (sw - b) / 2;
    return out;
  }
  if (!right_margin || direction == css::box::direction::ltr) {
    out.left = std::max(candidate.left, reference.left + left_margin.value_or(0));
    if (!fits::fits_loose(b, candidate.right - out.left)) return std::nullopt;
    out.right = out.left + b;
    return out;
  }
  out.right = std::min(candidate.right, reference.right - *right_margin);
  if (!fits::fits_loose(b, out.right - candidate.left)) return std::nullopt;
  out.left = out.right - b;
  return out;
}

areas widen_to_outer(const float_intrusion& block, const areas& outer, const areas& inner) {
  if (block.establishes_fc_any) {
    areas out = set_top(outer, inner.container.top);
    out.fragmn_cost = inner.fragmn_cost + outer.fragmn_cost;
    return out;
  }
  const area& ic = inner.container;
  const area& oc = outer.container;
  // The outer strip beside an inner one: the first that spans it vertically.
  auto spanning = [&](const area& a) -> const area* {
    for (const area& o : outer.available)
      if (o.top >= a.top && o.bottom <= a.bottom) return &o;
    return nullptr;
  };
  double prev_left = outer.available.empty() ? oc.left : outer.available.front().left;
  double prev_right = outer.available.empty() ? oc.right : outer.available.front().right;
  strip_list strips;
  strips.reserve(inner.available.size());
  for (const area& a : inner.available) {
    const area* o = spanning(a);
    const double l = a.left > ic.left ? a.left : o ? o->left : prev_left;
    const double r = a.right < ic.right ? a.right : o ? o->right : prev_right;
    strips.push_back(area{a.top, a.bottom, l, r});
    prev_left = l;
    prev_right = r;
  }
  return areas{area{ic.top, oc.bottom, oc.left, oc.right}, std::move(strips), inner.fragmn_cost};
}

std::pair<areas, used_style::used_style_ptr> fit_beside_floats(const float_intrusion& block,
                                                               const css::style::style& s, bool right_page,
                                                               css::box::direction direction, const areas& a,
                                                               const used_style::used_style_ptr& used) {
  const area& c = a.container;
  // margin_collapsing::before_block skips the call for such a block and
  // counts on this staying a pass-through of both.
  if (!block.establishes_fc_any) return {a, used};
  const bool no_float = a.available.size() == 1 && a.available.front() == c;
  const double w = area_width(c);
  if (!no_float && block.shrinks_beside_floats && !css::style::queries::is_float(s)) {
    const double hbp = used_style::horizontal_borders_and_padding(*used);
    const resolve::edges e{used_style::horizontal_paddings(*used), hbp, hbp};
    const double min_w =
        resolve::box_sizing_adjust(s, e, resolve::resolve_value(css::style::min_width(s), w).value_or(0));
    std::optional<double> max_w = resolve::resolve_value(css::style::max_width(s), w);
    if (max_w) max_w = resolve::box_sizing_adjust(s, e, *max_w);
    const double n = min_w + hbp;
    double ml = box_rules::left_margin_value(s, right_page, w);
    double mr = box_rules::right_margin_value(s, right_page, w);
    if (ml + n + mr > w) (direction == css::box::direction::rtl ? ml : mr) -= ml + n + mr - w;
    const double x0 = c.left + ml, x1 = c.right - mr;
    auto narrow_left = [&](const area& s_) { return s_.left == c.left ? x0 : std::max(s_.left, x0); };
    auto narrow_right = [&](const area& s_) { return s_.right == c.right ? x1 : std::min(s_.right, x1); };
    double l = x0, r = x1, top = c.bottom;
    if (!a.available.empty()) {
      const area& lowest = a.available.back();
      const double l0 = narrow_left(lowest), r0 = narrow_right(lowest);
      if (n <= r0 - l0 + fits::loose_tolerance) {
        l = l0;
        r = r0;
        top = lowest.top;
        for (auto it = a.available.rbegin() + 1; it != a.available.rend(); ++it) {
          const double nl = std::max(l, narrow_left(*it)), nr = std::min(r, narrow_right(*it));
          if (!(n <= nr - nl + fits::loose_tolerance)) break;
          l = nl;
          r = nr;
          top = it->top;
        }
      } else if (spans_full_width(lowest, c)) {
        top = lowest.top;
      }
    }
    const area box{top, c.bottom, l, r};
    const double content_w = r - l - hbp;
    if (!max_w || content_w <= *max_w) return {from_area(box), used_style::canonical_used_style(used_style::set_used_width(used, content_w))};
    const auto capped = used_style::canonical_used_style(used_style::set_used_width(used, *max_w));
    const auto placed = area_fits_normal(c, direction, box_rules::left_margin_maybe(s, right_page, w),
                                         box_rules::right_margin_maybe(s, right_page, w), *capped, box);
    if (!placed) abort::abort("area_fits_normal failed on inf area");
    return {from_area(area{placed->top, c.bottom, placed->left, placed->right}), capped};
  }
  const auto ml = box_rules::left_margin_maybe(s, right_page, w);
  const auto mr = box_rules::right_margin_maybe(s, right_page, w);
  for (const area& cand : a.available)
    if (const auto placed = area_fits_normal(c, direction, ml, mr, *used, cand))
      return {from_area(area{placed->top, c.bottom, placed->left, placed->right}), used};
  return {nothing_left_at_bottom(c), used};
}

std::pair<bool, bool> cleared_sides(const css::style::style& s, bool right_page) {
  using css::box::clear;
  switch (css::style::clear(s)) {
    case clear::left: return {true, false};
    case clear::right: return {false, true};
    // `inside` is the left side where the page-side test holds.
    case clear::inside: return {right_page, !right_page};
    case clear::outside: return {!right_page, right_page};
    case clear::both: return {true, true};
    default: return {false, false};
  }
}

areas skip_to_cleared(const css::style::style& s, bool right_page, const areas& a) {
  const area& c = a.container;
  const auto [left, right] = cleared_sides(s, right_page);
  if (!left && !right) {
    areas out = a;
    out.container.top = a.available.empty() ? c.bottom : a.available.front().top;
    return out;
  }
  auto narrowed = [&](const area& x) { return (left && x.left > c.left) || (right && c.right > x.right); };
  auto it = std::find_if_not(a.available.begin(), a.available.end(), narrowed);
  if (it == a.available.end()) return areas{area{c.bottom, c.bottom, c.left, c.right}, {}, a.fragmn_cost};
  return areas{area{it->top, c.bottom, c.left, c.right}, strip_list(it, a.available.end()), a.fragmn_cost};
}

area rotate_area_ccw(const area& r, const area& a) { return area{a.right, a.left, r.top - a.top, r.top - a.bottom}; }

area rotate_area_cw(const area& r, const area& a) {
  return area{r.right - a.left, r.right - a.right, a.bottom, a.top};
}

area rotate_area_half(const area& r, const area& a) {
  return area{r.top - a.bottom, r.top - a.top, r.right - a.right, r.right - a.left};
}

area scale_area(const area& a, double factor) {
  return area{a.top * factor, a.bottom * factor, a.left * factor, a.right * factor};
}

area raise_area_bottom(const area& a, double x) {
  area out = a;
  out.bottom += x;
  return out;
}

area next_line_area(const areas& a) {
  if (a.available.empty()) return a.container;
  area h = a.available.front();
  h.bottom = a.container.bottom;
  return h;
}

}  // namespace zelvar::pack::areas
