#pragma once
// What the value types of the box properties share: one value per side, the
// alternatives that specified forms add to a computed type, the specified
// integer, and the common shapes the box parsers read.
//
// Every type has structural equality and a total order: the alternative
// first (its position in the variant), then the fields in order; floats in
// the total order of float_util (a NaN after every number and equal to
// another NaN, -0 equal to 0), and equality agrees with the order. A specified
// type keeps what only becomes known once an element is styled (relative
// lengths, calc(), attr()); the computed type holds points and percentages.
#include <array>
#include <cstddef>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "css/syntax/calc.h"
#include "css/syntax/css.h"
#include "css/syntax/expr.h"
#include "css/syntax/one_of.h"
#include "css/syntax/units.h"
#include "base/float_util.h"

namespace zelvar::css::box {

// ---- Shared building blocks ----

// One value per side of a box, in the order top, right, bottom, left.
template <class T>
struct edges {
  T top, right, bottom, left;
  friend bool operator==(const edges&, const edges&) = default;
  friend auto operator<=>(const edges&, const edges&) = default;
};

// An alternative holding one float; Tag only makes the types distinct.
template <class Tag>
struct float_alt {
  double value = 0;
  friend bool operator==(const float_alt& a, const float_alt& b) { return float_util::equal(a.value, b.value); }
  friend std::weak_ordering operator<=>(const float_alt& a, const float_alt& b) {
    return float_util::compare(a.value, b.value);
  }
};

// The value of a calc() that mixes a percentage and a length (points).
template <class Tag>
struct percent_plus_length_alt {
  double percent = 0;
  double length = 0;
  friend bool operator==(const percent_plus_length_alt& a, const percent_plus_length_alt& b) {
    return float_util::equal(a.percent, b.percent) && float_util::equal(a.length, b.length);
  }
  friend std::weak_ordering operator<=>(const percent_plus_length_alt& a, const percent_plus_length_alt& b) {
    if (auto c = float_util::compare(a.percent, b.percent); c != 0) return c;
    return float_util::compare(a.length, b.length);
  }
};

inline std::weak_ordering compare_field(double a, double b) { return float_util::compare(a, b); }
template <class T>
std::weak_ordering compare_field(const T& a, const T& b) {
  return a <=> b;
}

// The alternatives that specified forms add to a computed type T: a value
// already computed, a length that may need context, a typed calc() tree,
// and an attr() reference whose fallback is again of the specified type S.
template <class T>
struct computed_alt {
  T value;
  friend bool operator==(const computed_alt&, const computed_alt&) = default;
  friend std::weak_ordering operator<=>(const computed_alt& a, const computed_alt& b) {
    return compare_field(a.value, b.value);
  }
};
struct spec_length {
  units::length value;
  friend bool operator==(const spec_length& a, const spec_length& b) { return units::unify_length(a.value, b.value); }
  friend std::weak_ordering operator<=>(const spec_length& a, const spec_length& b) {
    return units::compare_length(a.value, b.value);
  }
};
struct calc_alt {
  calc::spec_calc_expr value;
  friend bool operator==(const calc_alt&, const calc_alt&) = default;
  friend auto operator<=>(const calc_alt&, const calc_alt&) = default;
};
template <class S>
struct expr_alt {
  css::expr::expr<boxed<S>> value;
  friend bool operator==(const expr_alt&, const expr_alt&) = default;
  friend auto operator<=>(const expr_alt&, const expr_alt&) = default;
};

// The specified form shared by sizes, margins, paddings, position offsets
// and the components of zelvar-margin-alt.
template <class T>
struct specified : one_of<computed_alt<T>, spec_length, calc_alt, expr_alt<specified<T>>> {
  using computed = computed_alt<T>;
  using length = spec_length;
  using calc_expr = calc_alt;
  using expr = expr_alt<specified>;
  using one_of<computed, length, calc_expr, expr>::one_of;
};

// The computed style record packs enumerations into bit fields of fixed
// widths; each enumeration asserts that its last member fits.
template <class E>
constexpr bool fits_in_bits(E last, unsigned bits) {
  return static_cast<unsigned>(last) < (1u << bits);
}

// An alternative holding one enumeration value; Tag only makes the types
// distinct.
template <class Tag, class E>
struct enum_alt {
  E value{};
  friend bool operator==(const enum_alt&, const enum_alt&) = default;
  friend auto operator<=>(const enum_alt&, const enum_alt&) = default;
};

// An alternative holding one integer; Tag only makes the types distinct.
template <class Tag>
struct int_alt {
  std::int64_t value = 0;
  friend bool operator==(const int_alt&, const int_alt&) = default;
  friend auto operator<=>(const int_alt&, const int_alt&) = default;
};

// The two specified forms of values without relative lengths: a computed
// value, calc() and attr(), in the two orders the properties use.
template <class T>
struct computed_calc_expr : one_of<computed_alt<T>, calc_alt, expr_alt<computed_calc_expr<T>>> {
  using computed = computed_alt<T>;
  using calc_expr = calc_alt;
  using expr = expr_alt<computed_calc_expr>;
  using one_of<computed, calc_expr, expr>::one_of;
};
template <class T>
struct computed_expr_calc : one_of<computed_alt<T>, expr_alt<computed_expr_calc<T>>, calc_alt> {
  using computed = computed_alt<T>;
  using expr = expr_alt<computed_expr_calc>;
  using calc_expr = calc_alt;
  using one_of<computed, expr, calc_expr>::one_of;
};

// The specified integer: "order", the count of zelvar-float-defer-page and
// the integer properties of the text family.
using spec_int = computed_calc_expr<std::int64_t>;

// A component with the text it came from, as shorthand records keep it for
// scripts: the source value, whether it was written or implied, the parsed
// value.
template <class T>
struct with_value {
  value source;
  value_type type = value_type::specified;
  T parsed;
  friend bool operator==(const with_value&, const with_value&) = default;
  friend std::weak_ordering operator<=>(const with_value& a, const with_value& b) {
    if (auto c = a.source <=> b.source; c != 0) return c;
    if (auto c = a.type <=> b.type; c != 0) return c;
    return compare_field(a.parsed, b.parsed);
  }
};

// ---- Parsers: a value of the property's type, or nothing ----

// The common shapes: a keyword spelled exactly as given (so capitals match
// nothing), and the items of a space-separated list (nothing for any other
// value).
bool is_keyword(const value& v, std::string_view name);
const value_list* list_items(const value& v);
// An identifier value, as shorthand records imply their absent components.
value ident(std::string_view text);

// calc() of the length-percentage kind (a percentage, a length or their
// sum), and of the pure length kind. No range test: a calc() that may come
// out negative is kept.
std::optional<calc::spec_calc_expr> length_percentage_calc(const value& v);
std::optional<calc::spec_calc_expr> length_calc(const value& v);

// Splits at `comma` items: "a b, c" gives two groups; a leading, doubled or
// trailing comma gives an empty group. Callers pass after_comma = false.
std::vector<value_list> split_value_list_at_commas(bool after_comma, const value_list& items);

// A plain number written as an integer (1.0 is none), and a plain number of
// either kind as a float.
std::optional<std::int64_t> integer_of(const value& v);
std::optional<double> number_of(const value& v);
// The number of a percentage, as written.
std::optional<double> percent_of(const value& v);
// calc() whose type is a plain number, and one that is an angle.
std::optional<calc::spec_calc_expr> number_calc(const value& v);
std::optional<calc::spec_calc_expr> angle_calc(const value& v);

// An integer N >= minimum, an integer attr() (fallback read the same way,
// `fallback` without one) or a number calc().
std::optional<spec_int> parse_spec_int(std::int64_t minimum, std::int64_t fallback, const value& v);

// An exact lookup in a small table of spellings.
template <class E, std::size_t N>
std::optional<E> keyword_of(const value& v, const std::pair<std::string_view, E> (&table)[N]) {
  auto id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  for (const auto& [name, e] : table)
    if (id->name == name) return e;
  return std::nullopt;
}

// An attr() value typed for a property that accepts the given set; a written
// fallback is read by `parse` (the property's own parser), a missing one is
// `default_fallback`.
template <class S, class Parse>
std::optional<S> attr_value(const value& v, expr::accepted_types set, S default_fallback, Parse parse) {
  auto a = v.get_if<values::attr>();
  if (!a) return std::nullopt;
  expr::fallback_converter<boxed<S>> convert = [&parse](const value& fb) -> std::optional<boxed<S>> {
    std::optional<S> r = parse(fb);
    if (!r) return std::nullopt;
    return boxed<S>(std::move(*r));
  };
  auto e = expr::typed_attr_expr<boxed<S>>(*a, set, boxed<S>(std::move(default_fallback)), convert);
  if (!e) return std::nullopt;
  return S(typename S::expr{std::move(*e)});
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

// One value for all sides, or a list of 2 to 4, each with its source value.
template <class S, class Component>
std::optional<edges<std::pair<value, S>>> expand_sides(const value& v, Component component) {
  using side = std::pair<value, S>;
  if (!v.is<values::values>()) {
    auto one = component(v);
    if (!one) return std::nullopt;
    return distribute<side>({side{v, std::move(*one)}});
  }
  const auto& items = v.get_if<values::values>()->items;
  if (items.size() < 2 || items.size() > 4) return std::nullopt;
  std::vector<side> parts;
  for (const auto& item : items) {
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

}  // namespace zelvar::css::box
