#pragma once
// Typed declarations: the specified state of one property's value (a
// CSS-wide keyword, a parsed value, or a value still holding var()) and the
// union of the longhand properties that can be typed so far.
#include <compare>
#include <string>
#include <string_view>
#include <variant>

#include "css/props/box.h"
#include "css/syntax/css.h"
#include "css/syntax/one_of.h"
#include "base/result.h"

namespace zelvar::css::property {

// The specified state of a property's value. The lone lower-case keywords
// "inherit" and "initial"; the value read by the property's own parser; a
// value holding var(), kept as written until substituted; and, for a
// longhand of a shorthand whose value holds var(), no value of its own until
// the shorthand is substituted and expanded.
using spec_inherit = keyword_alt<struct spec_inherit_tag>;
using spec_initial = keyword_alt<struct spec_initial_tag>;
template <class T>
struct spec_value {
  T typed;
  friend bool operator==(const spec_value&, const spec_value&) = default;
  friend auto operator<=>(const spec_value&, const spec_value&) = default;
};
struct spec_value_with_vars {
  css::value raw;
  friend bool operator==(const spec_value_with_vars&, const spec_value_with_vars&) = default;
  friend auto operator<=>(const spec_value_with_vars&, const spec_value_with_vars&) = default;
};
using spec_pending_subst = keyword_alt<struct spec_pending_subst_tag>;

template <class T>
struct spec : one_of<spec_inherit, spec_initial, spec_value<T>, spec_value_with_vars, spec_pending_subst> {
  using inherit = spec_inherit;
  using initial = spec_initial;
  using value = spec_value<T>;
  using value_with_vars = spec_value_with_vars;
  using pending_subst = spec_pending_subst;
  using one_of<inherit, initial, value, value_with_vars, pending_subst>::one_of;
};

// One alternative of a declaration union: the specified state of one property's value.
// Tag only makes alternatives of the same value type distinct.
template <class Tag, class T>
struct typed_decl {
  property::spec<T> spec;
  friend bool operator==(const typed_decl&, const typed_decl&) = default;
  friend auto operator<=>(const typed_decl&, const typed_decl&) = default;
};

// The longhands typed so far, in the order of the property table.
using border_bottom_left_radius = typed_decl<struct border_bottom_left_radius_tag, box::spec_radius>;
using border_bottom_right_radius = typed_decl<struct border_bottom_right_radius_tag, box::spec_radius>;
using border_top_left_radius = typed_decl<struct border_top_left_radius_tag, box::spec_radius>;
using border_top_right_radius = typed_decl<struct border_top_right_radius_tag, box::spec_radius>;
using margin_alt = typed_decl<struct margin_alt_tag, box::spec_margin_alt>;
using margin_bottom = typed_decl<struct margin_bottom_tag, box::spec_margin>;
using margin_inside = typed_decl<struct margin_inside_tag, box::spec_margin>;
using margin_left = typed_decl<struct margin_left_tag, box::spec_margin>;
using margin_outside = typed_decl<struct margin_outside_tag, box::spec_margin>;
using margin_right = typed_decl<struct margin_right_tag, box::spec_margin>;
using margin_top = typed_decl<struct margin_top_tag, box::spec_margin>;
using padding_bottom = typed_decl<struct padding_bottom_tag, box::spec_padding>;
using padding_left = typed_decl<struct padding_left_tag, box::spec_padding>;
using padding_right = typed_decl<struct padding_right_tag, box::spec_padding>;
using padding_top = typed_decl<struct padding_top_tag, box::spec_padding>;

struct property
    : one_of<border_bottom_left_radius, border_bottom_right_radius, border_top_left_radius, border_top_right_radius,
             margin_alt, margin_bottom, margin_inside, margin_left, margin_outside, margin_right, margin_top,
             padding_bottom, padding_left, padding_right, padding_top> {
  using one_of::one_of;
};

// The specified state of a longhand's value: the lone lower-case keywords "inherit" and
// "initial", a value holding var() kept as written, else the parser's value;
// nothing when the parser refuses the value.
template <class T>
std::optional<spec<T>> longhand_spec(const value& v, std::optional<T> (*parse)(const value&)) {
  if (auto id = v.get_if<values::ident>()) {
    if (id->name == "inherit") return spec<T>(typename spec<T>::inherit{});
    if (id->name == "initial") return spec<T>(typename spec<T>::initial{});
  }
  if (value_has_var(v)) return spec<T>(typename spec<T>::value_with_vars{v});
  auto typed = parse(v);
  if (!typed) return std::nullopt;
  return spec<T>(typename spec<T>::value{std::move(*typed)});
}

// Types a longhand declaration. An error when the value does not fit the
// property, and for properties whose typing is not built yet.
result<property> parse_property(const propnames::prop_name& name, const value& v);

}  // namespace zelvar::css::property
