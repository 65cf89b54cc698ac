#include "css/props/box.h"

#include <cmath>

namespace zelvar::css::box {
namespace {

// An attr() value typed for a property that reads percentages and lengths,
// or lengths only; the fallback is read by the property's own parser.
template <class S>
std::optional<S> attr_value(const value& v, expr::accepted_types set, S default_fallback,
                            std::optional<S> (*parse)(const value&)) {
  auto a = v.get_if<values::attr>();
  if (!a) return std::nullopt;
  expr::fallback_converter<boxed<S>> convert = [parse](const value& fb) -> std::optional<boxed<S>> {
    auto r = parse(fb);
    if (!r) return std::nullopt;
    return boxed<S>(std::move(*r));
  };
  auto e = expr::typed_attr_expr<boxed<S>>(*a, set, boxed<S>(std::move(default_fallback)), convert);
  if (!e) return std::nullopt;
  return S(typename S::expr{std::move(*e)});
}

// The parts that margin, padding and radius components share: a length with
// an optional sign test, calc() of the length-percentage kind and attr().
// A zero in points needs no context: where the type has a computed zero it
// is held as that, so "0", "0pt" and (for margins) "0%" are one value.
template <class S>
std::optional<S> length_calc_or_attr(const value& v, bool nonneg, S attr_default,
                                     std::optional<S> (*self)(const value&), std::optional<S> computed_zero) {
  if (auto l = units::parse_length(v)) {
    if (nonneg && !(units::length_magnitude(*l) >= 0)) return std::nullopt;
    auto pt = std::get_if<units::points>(&*l);
    if (computed_zero && pt && pt->value == 0) return computed_zero;
    return S(spec_length{*l});
  }
  if (auto c = length_percentage_calc(v)) return S(typename S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::length_percent, std::move(attr_default), self);
}

// Spreads 1 to 4 values over the sides: (a) all, (a b) top-bottom and
// left-right, (a b c) top, left-right, bottom, (a b c d) in order.
template <class T>
edges<T> distribute(const std::vector<T>& p) {
  switch (p.size()) {
    case 1: return {p[0], p[0], p[0], p[0]};
    case 2: return {p[0], p[1], p[0], p[1]};
    case 3: return {p[0], p[1], p[2], p[1]};
    default: return {p[0], p[1], p[2], p[3]};
  }
}

template <class S>
std::optional<edges<std::pair<value, S>>> expand_sides(const value& v, std::optional<S> (*component)(const value&)) {
  using side = std::pair<value, S>;
  if (auto one = component(v)) return distribute<side>({side{v, std::move(*one)}});
  auto items = list_items(v);
  if (!items || items->size() < 2 || items->size() > 4) return std::nullopt;
  std::vector<side> parts;
  for (const auto& item : *items) {
    auto c = component(item);
    if (!c) return std::nullopt;
    parts.push_back(side{item, std::move(*c)});
  }
  return distribute(parts);
}

template <class S>
edges<S> parsed_only(const edges<std::pair<value, S>>& e) {
  return {e.top.second, e.right.second, e.bottom.second, e.left.second};
}

}  // namespace

bool is_keyword(const value& v, std::string_view name) {
  auto id = v.get_if<values::ident>();
  return id && id->name == name;
}

const value_list* list_items(const value& v) {
  auto l = v.get_if<values::values>();
  return l ? &l->items : nullptr;
}

std::optional<calc::spec_calc_expr> length_percentage_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  return calc::convert_length_percentage_calc(c->expr);
}

std::optional<calc::spec_calc_expr> length_calc(const value& v) {
  auto c = v.get_if<values::calc>();
  if (!c) return std::nullopt;
  return calc::convert_length_calc(c->expr);
}

std::vector<value_list> split_value_list_at_commas(bool after_comma, const value_list& items) {
  std::vector<value_list> groups;
  std::size_t i = 0;
  for (;;) {
    if (i == items.size()) {
      if (after_comma) groups.emplace_back();
      return groups;
    }
    value_list group;
    while (i < items.size() && !items[i].is<values::comma>()) group.push_back(items[i++]);
    groups.push_back(std::move(group));
    if (i == items.size()) return groups;
    ++i;  // the comma
    after_comma = true;
  }
}

std::optional<spec_margin> parse_margin_component(const value& v) {
  if (is_keyword(v, "auto")) return spec_margin(spec_margin::computed{margin_auto{}});
  if (auto p = v.get_if<values::percent>()) {
    double n = number::to_float(p->n);
    if (n == 0) return spec_margin(spec_margin::computed{margin_length{0}});
    return spec_margin(spec_margin::computed{margin_percent{n}});
  }
  return length_calc_or_attr<spec_margin>(v, false, spec_margin::computed{margin_auto{}}, parse_margin_component,
                                          spec_margin::computed{margin_length{0}});
}

std::optional<spec_padding> parse_padding_component(const value& v) {
  if (auto p = v.get_if<values::percent>()) {
    double n = number::to_float(p->n);
    if (!(n >= 0)) return std::nullopt;
    return spec_padding(spec_padding::computed{padding_percent{n}});
  }
  return length_calc_or_attr<spec_padding>(v, true, spec_padding::computed{padding_length{0}},
                                           parse_padding_component, spec_padding::computed{padding_length{0}});
}

std::optional<spec_radius0> parse_radius_component(const value& v) {
  if (auto p = v.get_if<values::percent>()) {
    double n = number::to_float(p->n);
    if (!(n >= 0)) return std::nullopt;
    return spec_radius0(spec_radius0::spec_radius_percent{n});
  }
  return length_calc_or_attr<spec_radius0>(v, true, spec_radius0::spec_radius_length{units::points{0}},
                                           parse_radius_component, std::nullopt);
}

std::optional<spec_margin_alt1> parse_margin_alt_component(const value& v) {
  if (auto l = units::parse_length(v)) return spec_margin_alt1(spec_length{*l});
  if (auto c = length_calc(v)) return spec_margin_alt1(spec_margin_alt1::calc_expr{std::move(*c)});
  return attr_value<spec_margin_alt1>(v, expr::accepted_types::length, spec_margin_alt1::computed{0.0},
                                      parse_margin_alt_component);
}

std::optional<spec_margins_with_value> expand_box_sides(const value& v) {
  return expand_sides<spec_margin>(v, parse_margin_component);
}

std::optional<spec_paddings_with_value> expand_padding_sides(const value& v) {
  return expand_sides<spec_padding>(v, parse_padding_component);
}

std::optional<edges<spec_margin>> parse_margin_shorthand(const value& v) {
  auto e = expand_box_sides(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

std::optional<spec_paddings> parse_padding_shorthand(const value& v) {
  auto e = expand_padding_sides(v);
  if (!e) return std::nullopt;
  return parsed_only(*e);
}

std::optional<spec_margin_alt> parse_margin_alt(const value& v) {
  if (is_keyword(v, "none")) return spec_margin_alt(spec_margin_alt::computed{margin_alt_none{}});
  if (v.is<values::attr>())
    return attr_value<spec_margin_alt>(v, expr::accepted_types::length, spec_margin_alt::computed{margin_alt_none{}},
                                       parse_margin_alt);
  if (auto items = list_items(v)) {
    if (items->size() != 2) return std::nullopt;
    auto first = parse_margin_alt_component((*items)[0]);
    auto second = parse_margin_alt_component((*items)[1]);
    if (!first || !second) return std::nullopt;
    return spec_margin_alt(spec_margin_alt::margins{std::move(*first), std::move(*second)});
  }
  auto c = parse_margin_alt_component(v);
  if (!c) return std::nullopt;
  return spec_margin_alt(spec_margin_alt::margins{*c, *c});
}

std::optional<std::vector<spec_radius0>> parse_radius_components(const value_list& items) {
  std::vector<spec_radius0> out;
  for (const auto& item : items) {
    auto c = parse_radius_component(item);
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

std::optional<spec_radius> parse_corner_radius(const value& v) {
  if (auto items = list_items(v)) {
    if (items->size() != 2) return std::nullopt;
    auto c = parse_radius_components(*items);
    if (!c) return std::nullopt;
    return spec_radius(spec_radius::radius{(*c)[0], (*c)[1]});
  }
  auto c = parse_radius_component(v);
  if (!c) return std::nullopt;
  return spec_radius(spec_radius::radius{*c, *c});
}

std::optional<spec_radii> parse_border_radius_shorthand(const value& v) {
  auto items = list_items(v);
  if (!items) {
    auto c = parse_radius_component(v);
    if (!c) return std::nullopt;
    spec_radius r(spec_radius::radius{*c, *c});
    return spec_radii{r, r, r, r};
  }
  value_list horizontal, vertical;
  bool slash_seen = false;
  for (const auto& item : *items) {
    if (!slash_seen && item.is<values::slash>()) {
      slash_seen = true;
      continue;
    }
    (slash_seen ? vertical : horizontal).push_back(item);
  }
  if (!slash_seen) vertical = horizontal;
  auto in_range = [](const value_list& l) { return !l.empty() && l.size() <= 4; };
  if (!in_range(horizontal) || !in_range(vertical)) return std::nullopt;
  // A second slash is no radius component, so it fails here.
  auto h = parse_radius_components(horizontal);
  auto w = parse_radius_components(vertical);
  if (!h || !w) return std::nullopt;
  // Corners run top-left, top-right, bottom-right, bottom-left, the same
  // spread as the sides.
  auto hs = distribute(*h), vs = distribute(*w);
  return spec_radii{spec_radius(spec_radius::radius{hs.top, vs.top}),
                    spec_radius(spec_radius::radius{hs.right, vs.right}),
                    spec_radius(spec_radius::radius{hs.bottom, vs.bottom}),
                    spec_radius(spec_radius::radius{hs.left, vs.left})};
}

bool radius0_is_zero(const radius0& r) {
  if (auto l = std::get_if<radius_length>(&r)) return l->value == 0;
  if (auto p = std::get_if<radius_percent>(&r)) return p->value == 0;
  return false;
}

resize_insert resize_insert_start_part(resize_insert r) {
  using enum resize_insert;
  switch (r) {
    case insert_margin_equal:
    case insert_margin_prefer_start:
    case insert_margin_prefer_end:
    case insert_margin_only_start: return insert_margin_only_start;
    case insert_padding_equal:
    case insert_padding_prefer_start:
    case insert_padding_prefer_end:
    case insert_padding_only_start: return insert_padding_only_start;
    case insert_margin_only_end:
    case insert_padding_only_end:
    case insert_none: return insert_none;
  }
  return insert_none;
}

resize_insert resize_insert_end_part(resize_insert r) {
  using enum resize_insert;
  switch (r) {
    case insert_margin_equal:
    case insert_margin_prefer_start:
    case insert_margin_prefer_end:
    case insert_margin_only_end: return insert_margin_only_end;
    case insert_padding_equal:
    case insert_padding_prefer_start:
    case insert_padding_prefer_end:
    case insert_padding_only_end: return insert_padding_only_end;
    case insert_margin_only_start:
    case insert_padding_only_start:
    case insert_none: return insert_none;
  }
  return insert_none;
}

}  // namespace zelvar::css::box
