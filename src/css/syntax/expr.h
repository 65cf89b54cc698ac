#pragma once
// attr() references kept in a specified value until the element's attributes
// are known. The builders type a parsed reference for one property: the
// declared type must be one the property accepts, and the fallback is turned
// into a specified value of the property's own type, so that computing the
// value never has to parse again.
#include <compare>
#include <functional>
#include <optional>
#include <utility>

#include "css/syntax/css.h"

namespace zelvar::css::expr {

template <class T>
struct expr {
  xmlname::xmlname attr_name;
  css::attr_type attr_type;
  T attr_fallback;

  friend bool operator==(const expr& a, const expr& b) {
    return a.attr_name == b.attr_name && unify_attr_type(a.attr_type, b.attr_type) &&
           a.attr_fallback == b.attr_fallback;
  }
  friend std::weak_ordering operator<=>(const expr& a, const expr& b) {
    if (auto c = a.attr_name <=> b.attr_name; c != 0) return c;
    if (auto c = compare_attr_type(a.attr_type, b.attr_type); c != 0) return c;
    return a.attr_fallback <=> b.attr_fallback;
  }
};

// Reads a written fallback as the property's specified value, or refuses it.
template <class T>
using fallback_converter = std::function<std::optional<T>(const value&)>;

// The sets of declared types the property parsers accept. Length and angle
// match by kind, with any unit or none.
enum class accepted_types {
  textual,          // string, url, idref; default string
  length_percent,   // percent, length; default length
  font_family,      // font_family
  angle,            // angle
  length,           // length
  integer_percent,  // integer, percent; default integer
  number,           // number, integer; stored as number
  integer,          // integer
  url_idref,        // url, idref; default url
  color,            // color
  string,           // string
};

// The declared type to store for a reference in a property of the given set:
// the set's default when none is written; nothing when the set refuses it.
std::optional<attr_type> accept_attr_type(const std::optional<attr_type>& declared, accepted_types set);

namespace detail {
template <class T>
std::optional<expr<T>> finish(const attr& a, std::optional<attr_type> type, T default_fallback,
                              const fallback_converter<T>& convert) {
  if (!type) return std::nullopt;
  if (!a.fallback) return expr<T>{a.name, std::move(*type), std::move(default_fallback)};
  auto fb = convert(**a.fallback);
  if (!fb) return std::nullopt;
  return expr<T>{a.name, std::move(*type), std::move(*fb)};
}
}  // namespace detail

// A reference whose declared type (when written) equals `expected` exactly,
// units included: length and length(px) differ here.
template <class T>
std::optional<expr<T>> attr_to_expr(const attr& a, const attr_type& expected, T default_fallback,
                                    const fallback_converter<T>& convert) {
  if (a.type && !unify_attr_type(*a.type, expected)) return std::nullopt;
  return detail::finish(a, expected, std::move(default_fallback), convert);
}

// The three parts of a reference, `default_type` standing in for a missing
// type; no type check. Nothing only when the fallback is refused.
template <class T>
std::optional<expr<T>> attr_parts(const attr& a, const attr_type& default_type, T default_fallback,
                                  const fallback_converter<T>& convert) {
  return detail::finish(a, a.type ? *a.type : default_type, std::move(default_fallback), convert);
}

// A reference typed for a property that accepts the given set.
template <class T>
std::optional<expr<T>> typed_attr_expr(const attr& a, accepted_types set, T default_fallback,
                                       const fallback_converter<T>& convert) {
  return detail::finish(a, accept_attr_type(a.type, set), std::move(default_fallback), convert);
}

// The builders of the property parsers, one per accepted set.
template <class T>
std::optional<expr<T>> textual_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::textual, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> length_percent_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::length_percent, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> font_family_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::font_family, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> angle_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::angle, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> length_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::length, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> integer_percent_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::integer_percent, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> number_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::number, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> integer_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::integer, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> url_idref_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::url_idref, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> color_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::color, std::move(default_fallback), convert);
}
template <class T>
std::optional<expr<T>> string_attr_expr(const attr& a, T default_fallback, const fallback_converter<T>& convert) {
  return typed_attr_expr(a, accepted_types::string, std::move(default_fallback), convert);
}

}  // namespace zelvar::css::expr
