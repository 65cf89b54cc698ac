#pragma once
// Typed declarations: the specified state of one property's value (a
// CSS-wide keyword, a parsed value, or a value still holding var()) and the
// union of the longhand properties that can be typed so far.
#include <compare>
#include <string>
#include <string_view>
#include <variant>

#include "css/box.h"
#include "css/css.h"
#include "result.h"

namespace zelvar::css::property {

template <class T>
struct spec {
  struct inherit {
    friend bool operator==(inherit, inherit) = default;
    friend auto operator<=>(inherit, inherit) = default;
  };
  struct initial {
    friend bool operator==(initial, initial) = default;
    friend auto operator<=>(initial, initial) = default;
  };
  // The value read by the property's own parser.
  struct value {
    T typed;
    friend bool operator==(const value&, const value&) = default;
    friend auto operator<=>(const value&, const value&) = default;
  };
  // Kept as written until its var() references are substituted.
  struct value_with_vars {
    css::value raw;
    friend bool operator==(const value_with_vars&, const value_with_vars&) = default;
    friend auto operator<=>(const value_with_vars&, const value_with_vars&) = default;
  };
  // A longhand of a shorthand whose value holds var(): it gets its value
  // when the shorthand is substituted and expanded.
  struct pending_subst {
    friend bool operator==(pending_subst, pending_subst) = default;
    friend auto operator<=>(pending_subst, pending_subst) = default;
  };
  using variant = std::variant<inherit, initial, value, value_with_vars, pending_subst>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_same_v<std::decay_t<A>, spec>>>
  spec(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const spec&, const spec&) = default;
  friend auto operator<=>(const spec&, const spec&) = default;
};

// One alternative of a declaration union: the spec of one property's value.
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

struct property {
  using variant = std::variant<border_bottom_left_radius, border_bottom_right_radius, border_top_left_radius,
                               border_top_right_radius, margin_alt, margin_bottom, margin_inside, margin_left,
                               margin_outside, margin_right, margin_top, padding_bottom, padding_left,
                               padding_right, padding_top>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_same_v<std::decay_t<A>, property>>>
  property(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const property&, const property&) = default;
  friend auto operator<=>(const property&, const property&) = default;
};

// The spec of a longhand's value: the lone lower-case keywords "inherit" and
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

// A property name as the property table will know it: ASCII lower case, the
// "-zelvar-" spelling and the unprefixed aliases of product names mapped to
// the "zelvar-" name. Until that table exists this covers the names typed
// here and the page properties.
std::string canonical_prop_text(std::string_view name);

// Types a longhand declaration. An error when the value does not fit the
// property, and for properties whose typing is not built yet.
result<property> parse_property(const propnames::prop_name& name, const value& v);

}  // namespace zelvar::css::property
