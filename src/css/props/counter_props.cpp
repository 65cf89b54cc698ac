/*
 * Turns parsed CSS values into the specified values of the two counter properties. Both entry
 * points run parse_counter_list and differ in the default they hand it, which is passed on to
 * parse_counter_value for each value written after a name. One item that doesn't fit fails the
 * whole list, so no partial list comes out.
 */
#include "css/props/counter_props.h"

namespace zelvar::css::counter_props {

std::optional<spec_counter_reset_or_increment_value> parse_counter_value(std::int64_t default_value, const value& v) {
  using V = spec_counter_reset_or_increment_value;
  if (auto i = box::integer_of(v)) return V(V::computed{*i});
  if (auto c = box::number_calc(v)) return V(V::calc_expr{std::move(*c)});
  // The lambda parses a fallback with this same function, so the caller's default carries through.
  return box::attr_value<V>(v, expr::accepted_types::integer, V(V::computed{default_value}),
                            [default_value](const value& fb) { return parse_counter_value(default_value, fb); });
}

std::optional<spec_counter_reset_or_increment> parse_counter_list(std::int64_t default_value, const value& v) {
  using S = spec_counter_reset_or_increment;
  // Tested before the identifier case, which would otherwise make a counter named none.
  if (box::is_keyword(v, "none")) return S(S::computed{{}});
  if (const auto* id = v.get_if<values::ident>())
    return S(S::to_compute{{{id->name, spec_counter_reset_or_increment_value::computed{default_value}}}});
  const auto* l = box::list_items(v);
  if (!l) return std::nullopt;
  std::vector<std::pair<std::string, spec_counter_reset_or_increment_value>> pairs;
  for (std::size_t i = 0; i < l->size();) {
    const auto* name = (*l)[i++].get_if<values::ident>();
    if (!name) return std::nullopt;
    // With default 1, the list `a 3 b` gives (a, 3), (b, 1).
    if (i < l->size() && !(*l)[i].is<values::ident>()) {
      auto n = parse_counter_value(default_value, (*l)[i++]);
      if (!n) return std::nullopt;
      pairs.emplace_back(name->name, std::move(*n));
    } else {
      pairs.emplace_back(name->name, spec_counter_reset_or_increment_value::computed{default_value});
    }
  }
  return S(S::to_compute{std::move(pairs)});
}

std::optional<spec_counter_reset_or_increment> parse_counter_reset(const value& v) { return parse_counter_list(0, v); }
std::optional<spec_counter_reset_or_increment> parse_counter_increment(const value& v) {
  return parse_counter_list(1, v);
}

}  // namespace zelvar::css::counter_props
