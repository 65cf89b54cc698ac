#include "css/props/property.h"

#include <array>
#include <utility>

#include "base/keyword.h"

namespace zelvar::css::property {
namespace {

// Product names that may also be written without their "zelvar-" prefix.
constexpr std::array<std::string_view, 7> unprefixed_aliases = {
    "bleed", "margin-alt", "margin-inside", "margin-outside", "mark-length", "mark-offset", "mark-width",
};

template <class Alt, class T>
result<property> typed(const value& v, std::optional<T> (*parse)(const value&), std::string_view name) {
  auto s = longhand_spec<T>(v, parse);
  if (!s) return make_error("invalid value for '" + std::string(name) + "'");
  return property(Alt{std::move(*s)});
}

}  // namespace

std::string canonical_prop_text(std::string_view name) {
  std::string s = keyword::ascii_lower(name);
  if (s.starts_with("-zelvar-")) return s.substr(1);
  for (auto alias : unprefixed_aliases)
    if (s == alias) return "zelvar-" + s;
  return s;
}

result<property> parse_property(const propnames::prop_name& name, const value& v) {
  const std::string n = canonical_prop_text(name.name);
  if (n == "margin-top") return typed<margin_top>(v, box::parse_margin_component, n);
  if (n == "margin-right") return typed<margin_right>(v, box::parse_margin_component, n);
  if (n == "margin-bottom") return typed<margin_bottom>(v, box::parse_margin_component, n);
  if (n == "margin-left") return typed<margin_left>(v, box::parse_margin_component, n);
  if (n == "zelvar-margin-inside") return typed<margin_inside>(v, box::parse_margin_component, n);
  if (n == "zelvar-margin-outside") return typed<margin_outside>(v, box::parse_margin_component, n);
  if (n == "zelvar-margin-alt") return typed<margin_alt>(v, box::parse_margin_alt, n);
  if (n == "padding-top") return typed<padding_top>(v, box::parse_padding_component, n);
  if (n == "padding-right") return typed<padding_right>(v, box::parse_padding_component, n);
  if (n == "padding-bottom") return typed<padding_bottom>(v, box::parse_padding_component, n);
  if (n == "padding-left") return typed<padding_left>(v, box::parse_padding_component, n);
  if (n == "border-top-left-radius") return typed<border_top_left_radius>(v, box::parse_corner_radius, n);
  if (n == "border-top-right-radius") return typed<border_top_right_radius>(v, box::parse_corner_radius, n);
  if (n == "border-bottom-right-radius")
    return typed<border_bottom_right_radius>(v, box::parse_corner_radius, n);
  if (n == "border-bottom-left-radius") return typed<border_bottom_left_radius>(v, box::parse_corner_radius, n);
  return make_error("cannot type the property '" + n + "': the property table is not built yet");
}

}  // namespace zelvar::css::property
