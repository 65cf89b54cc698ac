/*
 * Reads shadow lists in three layers. shadow_list handles "none" and splits at commas, an item
 * parser builds one shadow, and parse_shadow_items sorts that shadow's items into lengths, colour
 * and inset. The item parsers then fill in whatever was left out. One bad shadow refuses the whole
 * list.
 */
#include "css/props/box_shadows.h"

#include <utility>

namespace zelvar::css::box {

// calc() and attr() are recognised before a plain length is tried. attr_value is called only for
// an actual attr(), with 0pt passed along.
std::optional<spec_shadow_length> parse_shadow_length(const value& v) {
  using S = spec_shadow_length;
  if (auto c = length_calc(v)) return S(S::calc_expr{std::move(*c)});
  if (v.is<values::attr>())
    return attr_value<S>(v, expr::accepted_types::length, S(spec_length{units::points{0}}), parse_shadow_length);
  if (auto l = units::parse_length(v)) return S(spec_length{*l});
  return std::nullopt;
}

// Works from left to right, with state recording which components are taken. An empty list returns
// state unchanged, so callers must check seen_lengths themselves.
std::optional<shadow_parse_state> parse_shadow_items(const value_list& items, shadow_parse_state state) {
  std::size_t at = 0;
  while (at < items.size()) {
    const value& item = items[at];
    if (is_keyword(item, "inset")) {
      if (state.seen_inset) return std::nullopt;
      state.seen_inset = true;
      ++at;
      continue;
    }
    if (auto c = color::parse_spec_color(item)) {
      if (state.seen_color) return std::nullopt;
      state.seen_color = std::move(*c);
      ++at;
      continue;
    }
    // Neither inset nor a colour, so it has to start the one run of lengths. "2px 3px red 4px" is
    // refused here at 4px.
    if (state.seen_lengths) return std::nullopt;
    std::vector<spec_shadow_length> run;
    // Stops after four; a fifth length comes round the outer loop and meets the test above.
    while (at < items.size() && run.size() < 4) {
      auto l = parse_shadow_length(items[at]);
      if (!l) break;
      run.push_back(std::move(*l));
      ++at;
    }
    // Also catches an item that is no length at all, as the run is then empty.
    if (run.size() < 2) return std::nullopt;
    state.seen_lengths = std::move(run);
  }
  return state;
}

namespace {

// The lengths after the first two: absent ones are 0, and a blur written as
// a plain length may not be negative (attr() and calc() are checked once
// they are known).
bool blur_and_spread(const std::vector<spec_shadow_length>& lengths, spec_shadow_length& blur,
                     spec_shadow_length& spread) {
  const spec_shadow_length zero = spec_length{units::points{0}};
  blur = lengths.size() > 2 ? lengths[2] : zero;
  spread = lengths.size() > 3 ? lengths[3] : zero;
  // The negated comparison refuses NaN as well as negative numbers.
  if (auto l = std::get_if<spec_length>(&blur.v); l && !(units::length_magnitude(l->value) >= 0)) return false;
  return true;
}

color::spec_color current_color() { return color::spec_color{color::spec::current{}}; }

}  // namespace

std::optional<spec_box_shadow0> parse_box_shadow_item(const value_list& items) {
  auto s = parse_shadow_items(items, {});
  if (!s || !s->seen_lengths) return std::nullopt;
  const auto& l = *s->seen_lengths;
  // The third and fourth values are placeholders that blur_and_spread overwrites. l[0] and l[1]
  // exist because a run has at least two lengths.
  spec_box_shadow0 out{l[0], l[1], l[0], l[0], s->seen_color.value_or(current_color()), s->seen_inset};
  if (!blur_and_spread(l, out.spec_box_shadow_blur_radius, out.spec_box_shadow_spread_dist)) return std::nullopt;
  return out;
}

std::optional<spec_text_shadow0> parse_text_shadow_item(const value_list& items) {
  // Starting as if "inset" were read already refuses it in a text shadow.
  auto s = parse_shadow_items(items, {std::nullopt, std::nullopt, true});
  if (!s || !s->seen_lengths || s->seen_lengths->size() > 3) return std::nullopt;
  const auto& l = *s->seen_lengths;
  spec_text_shadow0 out{l[0], l[1], l[0], s->seen_color.value_or(current_color())};
  // Needed only as an argument: with at most three lengths it is set to zero and dropped.
  spec_shadow_length spread = l[0];
  if (!blur_and_spread(l, out.spec_text_shadow_blur_radius, spread)) return std::nullopt;
  return out;
}

namespace {

// "none", or one item per comma-separated group; an empty group (a stray
// comma) refuses the list. Any single value other than "none" is no list.
template <class Spec, class List, class Parse>
std::optional<Spec> shadow_list(const value& v, Parse parse) {
  // A default computed value, that is, an empty list of shadows.
  if (is_keyword(v, "none")) return Spec(typename Spec::computed{});
  auto items = list_items(v);
  if (!items) return std::nullopt;
  List out;
  auto groups = split_value_list_at_commas(false, *items);
  out.items.reserve(groups.size());
  for (const auto& g : groups) {
    auto one = parse(g);
    if (!one) return std::nullopt;
    out.items.push_back(std::move(*one));
  }
  return Spec(std::move(out));
}

}  // namespace

std::optional<spec_box_shadow> parse_box_shadow(const value& v) {
  return shadow_list<spec_box_shadow, spec_box_shadow_list>(v, parse_box_shadow_item);
}

std::optional<spec_text_shadow> parse_text_shadow(const value& v) {
  return shadow_list<spec_text_shadow, spec_text_shadow_list>(v, parse_text_shadow_item);
}

}  // namespace zelvar::css::box
