/*
 * Turns parsed CSS values into specified filter values, giving nothing when the input does not
 * fit. parse_filter walks the list and hands each item to parse_filter_function, which picks an
 * argument parser by function name and wraps its result in the matching alternative. Arguments
 * that are calc() expressions are carried on as trees, so the sign checks reach plain numbers,
 * percentages and lengths but not them. The resolution has its own parser and a comparison that
 * does not use the struct's operators.
 */
#include "css/props/filter_values.h"

#include <string_view>

#include "base/float_util.h"
#include "css/syntax/calc.h"

namespace zelvar::css::filter_props {

namespace {

// A calc() stays a tree; a plain angle is converted to radians at once, so its unit is not kept.
std::optional<spec_filter0_angle> parse_filter_angle(const value& arg) {
  if (auto c = box::angle_calc(arg)) return spec_filter0_angle(spec_filter0_angle::calc_expr{std::move(*c)});
  if (auto r = units::parse_angle_radians(arg)) return spec_filter0_angle(spec_filter0_angle::radians{*r});
  return std::nullopt;
}

// Reads two offsets, then an optional blur, then an optional colour. "2px 3px red" has three
// items: red fails as a blur, so the same item is tried as the colour. "2px 3px red 4px" has four,
// so a third item that is no blur ends the parse. Without a blur the default length stays, and
// without a colour the field stays empty.
std::optional<sf::drop_shadow> parse_shadow(const value& arg) {
  const auto* l = box::list_items(arg);
  if (!l || l->size() < 2 || l->size() > 4) return std::nullopt;
  auto x = parse_filter_length((*l)[0]);
  auto y = parse_filter_length((*l)[1]);
  if (!x || !y) return std::nullopt;
  sf::drop_shadow out{*x, *y, spec_filter0_length::length{units::length{}}, std::nullopt};
  if (l->size() == 2) return out;
  if (auto b = parse_filter_nonneg_length((*l)[2])) {
    out.blur = *b;
    if (l->size() == 3) return out;
  } else if (l->size() == 4) {
    return std::nullopt;
  }
  // The colour comes last only.
  auto c = css::color::parse_spec_color(l->back());
  // Also reached by a three-item shadow whose third item was refused as a blur, such as a negative
  // length.
  if (!c) return std::nullopt;
  out.color = std::move(*c);
  return out;
}

// Alt must be named by the caller: several functions take the same argument type, so the parsed
// argument alone cannot tell grayscale from sepia.
template <class Alt, class Parse>
std::optional<spec_filter0> one_arg(const value& arg, Parse parse) {
  auto a = parse(arg);
  if (!a) return std::nullopt;
  return spec_filter0(Alt{std::move(*a)});
}

}  // namespace

// Gives a factor: 1.5 stays 1.5 and 50% becomes 0.5. There is no upper bound here.
std::optional<spec_filter0_multiplier> parse_filter_multiplier(const value& arg) {
  using M = spec_filter0_multiplier;
  if (auto n = box::number_of(arg)) {
    // Written as a negated >= so that NaN, for which every comparison is false, is refused along
    // with negative numbers.
    if (!(*n >= 0)) return std::nullopt;
    return M(M::multiplier{*n});
  }
  if (auto p = box::percent_of(arg)) {
    if (!(*p / 100 >= 0)) return std::nullopt;
    return M(M::multiplier{*p / 100});
  }
  if (const auto* c = arg.get_if<values::calc>()) {
    auto t = calc::convert_calc_expr(c->expr);
    // A calc() is tested by type, number or percentage, so one that yields a length is refused.
    // Its value is not worked out here, so its sign is not tested.
    if (!t || !(std::holds_alternative<calc::types::number>(t->type) ||
                std::holds_alternative<calc::types::percent>(t->type)))
      return std::nullopt;
    return M(M::calc_expr{std::move(t->tree)});
  }
  return std::nullopt;
}

// Applies no sign check, because shadow offsets may be negative; a blur goes through
// parse_filter_nonneg_length instead.
std::optional<spec_filter0_length> parse_filter_length(const value& arg) {
  if (auto c = box::length_calc(arg)) return spec_filter0_length(spec_filter0_length::calc_expr{std::move(*c)});
  if (auto l = units::parse_length(arg)) return spec_filter0_length(spec_filter0_length::length{*l});
  return std::nullopt;
}

std::optional<spec_filter0_length> parse_filter_nonneg_length(const value& arg) {
  auto l = parse_filter_length(arg);
  if (!l) return std::nullopt;
  // For a calc() the pointer is null and the tree passes unchecked. For a plain length the number
  // before the unit decides, so -1em is refused without knowing the font size.
  if (const auto* len = std::get_if<box::spec_length>(&l->v); len && !(units::length_magnitude(len->value) >= 0))
    return std::nullopt;
  return l;
}

std::optional<spec_filter0> parse_filter_function(const value& item) {
  // A url has no argument left to resolve, so it is stored as a computed filter straight away.
  if (const auto* u = item.get_if<values::url>()) return spec_filter0(sf::computed{filter0(filter_url{u->loc})});
  const auto* f = item.get_if<values::function>();
  // Several space-separated parts, as in drop-shadow, arrive as one list argument, so one is the
  // right count for that function too.
  if (!f || f->args.size() != 1) return std::nullopt;
  const value& a = f->args[0];
  const std::string_view n = f->name;
  if (n == "blur") return one_arg<sf::blur>(a, parse_filter_nonneg_length);
  if (n == "brightness") return one_arg<sf::brightness>(a, parse_filter_multiplier);
  if (n == "contrast") return one_arg<sf::contrast>(a, parse_filter_multiplier);
  if (n == "grayscale") return one_arg<sf::grayscale>(a, parse_filter_multiplier);
  if (n == "invert") return one_arg<sf::invert>(a, parse_filter_multiplier);
  if (n == "opacity") return one_arg<sf::opacity>(a, parse_filter_multiplier);
  if (n == "saturate") return one_arg<sf::saturate>(a, parse_filter_multiplier);
  if (n == "sepia") return one_arg<sf::sepia>(a, parse_filter_multiplier);
  if (n == "hue-rotate") return one_arg<sf::hue_rotate>(a, parse_filter_angle);
  if (n == "drop-shadow") {
    auto s = parse_shadow(a);
    if (!s) return std::nullopt;
    return spec_filter0(std::move(*s));
  }
  return std::nullopt;
}

// One bad item discards the whole list. "none" is accepted only as the entire value: inside a list
// it is neither a url nor a function, so "none blur(2px)" fails.
std::optional<spec_filter> parse_filter(const value& v) {
  // An empty computed list, not an empty items list, so nothing remains to be computed for it.
  if (box::is_keyword(v, "none")) return spec_filter(spec_filter::computed{{}});
  std::vector<spec_filter0> out;
  if (const auto* l = box::list_items(v)) {
    out.reserve(l->size());
    for (const value& item : *l) {
      auto f = parse_filter_function(item);
      if (!f) return std::nullopt;
      out.push_back(std::move(*f));
    }
  } else {
    auto f = parse_filter_function(v);
    if (!f) return std::nullopt;
    out.push_back(std::move(*f));
  }
  return spec_filter(spec_filter::items{std::move(out)});
}

std::optional<color_interpolation_filters> parse_color_interpolation_filters(const value& v) {
  static constexpr std::pair<std::string_view, color_interpolation_filters> table[] = {
      {"auto", color_interpolation_filters::auto_},
      {"sRGB", color_interpolation_filters::sRGB},
      {"linearRGB", color_interpolation_filters::linearRGB}};
  return box::keyword_of(v, table);
}

std::optional<zelvar_filter_resolution> parse_filter_resolution(const value& v) {
  if (box::is_keyword(v, "auto")) return zelvar_filter_resolution(resolution_auto{});
  const auto* d = v.get_if<values::dimension>();
  // Other resolution units are refused, not converted, and so is a number without a unit.
  if (!d || d->unit != "dpi") return std::nullopt;
  const double dpi = number::to_float(d->n);
  // Refuses zero, negative numbers and NaN.
  if (!(dpi > 0)) return std::nullopt;
  return zelvar_filter_resolution(resolution_dpi{dpi});
}

// Defined through the comparison so that equality and ordering cannot disagree.
bool filter_resolution_equal(const zelvar_filter_resolution& a, const zelvar_filter_resolution& b) {
  return compare_filter_resolution(a, b) == 0;
}

// auto has index 0 and dpi index 1, so auto sorts before any dpi value.
std::weak_ordering compare_filter_resolution(const zelvar_filter_resolution& a, const zelvar_filter_resolution& b) {
  // Must come before the std::get below, which would throw if b held the other alternative.
  if (a.index() != b.index()) return a.index() <=> b.index();
  if (const auto* x = std::get_if<resolution_dpi>(&a))
    return float_util::compare(x->dpi, std::get<resolution_dpi>(b).dpi);
  return std::weak_ordering::equivalent;
}

}  // namespace zelvar::css::filter_props
