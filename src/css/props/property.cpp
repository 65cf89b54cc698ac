#include "css/props/property.h"

#include <string>
#include <utility>

#include "css/props/propnames.h"

namespace zelvar::css::property {
namespace {

template <class Alt, class T>
result<property> typed(const value& v, std::optional<T> (*parse)(const value&), std::string_view name) {
  auto s = longhand_spec<T>(v, parse);
  if (!s) return make_error("invalid value for '" + std::string(name) + "'");
  return property(Alt{std::move(*s)});
}

}  // namespace

result<property> parse_property(const propnames::prop_name& name, const value& v) {
  using namespace propnames;
  const std::string_view n = prop_name_to_string(name);
  switch (name.id()) {
    case prop_margin_top:
      return typed<margin_top>(v, box::parse_margin_component, n);
    case prop_margin_right:
      return typed<margin_right>(v, box::parse_margin_component, n);
    case prop_margin_bottom:
      return typed<margin_bottom>(v, box::parse_margin_component, n);
    case prop_margin_left:
      return typed<margin_left>(v, box::parse_margin_component, n);
    case prop_margin_inside:
      return typed<margin_inside>(v, box::parse_margin_component, n);
    case prop_margin_outside:
      return typed<margin_outside>(v, box::parse_margin_component, n);
    case prop_margin_alt:
      return typed<margin_alt>(v, box::parse_margin_alt, n);
    case prop_padding_top:
      return typed<padding_top>(v, box::parse_padding_component, n);
    case prop_padding_right:
      return typed<padding_right>(v, box::parse_padding_component, n);
    case prop_padding_bottom:
      return typed<padding_bottom>(v, box::parse_padding_component, n);
    case prop_padding_left:
      return typed<padding_left>(v, box::parse_padding_component, n);
    case prop_border_top_left_radius:
      return typed<border_top_left_radius>(v, box::parse_corner_radius, n);
    case prop_border_top_right_radius:
      return typed<border_top_right_radius>(v, box::parse_corner_radius, n);
    case prop_border_bottom_right_radius:
      return typed<border_bottom_right_radius>(v, box::parse_corner_radius, n);
    case prop_border_bottom_left_radius:
      return typed<border_bottom_left_radius>(v, box::parse_corner_radius, n);
    default:
      break;
  }
  return make_error("cannot type the property '" + std::string(n) + "': the property table is not built yet");
}

}  // namespace zelvar::css::property
