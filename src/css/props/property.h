#pragma once
// Typed declarations: the specified state of one property's value (a
// CSS-wide keyword, a parsed value, or a value still holding var()) and the
// union `property` of every longhand, the expansion of a shorthand, a
// shorthand waiting for var() and a custom property.
//
// The union has one alternative per longhand (longhands.def). So that files
// handling properties need not see every family's value types, `property`
// holds its alternative behind a shared pointer to an immutable record and
// knows it by number; the alternative types themselves are in longhands.h,
// which only the code that builds or takes apart a longhand includes.
// Copies share the record. Equality and order are structural: the
// alternative's position first, then its content.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "css/syntax/css.h"
#include "css/syntax/one_of.h"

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

// One alternative of a declaration union of its own (page properties): the
// specified state of one property's value. Tag only makes alternatives of
// the same value type distinct.
template <class Tag, class T>
struct typed_decl {
  css::property::spec<T> spec;
  friend bool operator==(const typed_decl&, const typed_decl&) = default;
  friend auto operator<=>(const typed_decl&, const typed_decl&) = default;
};

// The position of each alternative of the union: the three general ones,
// then the longhands in the order of their names.
enum alternative : std::uint16_t {
  alt_compound,
  alt_shorthand_with_vars,
  alt_custom_property,
#define ZELVAR_LONGHAND(id, type) alt_##id,
#define ZELVAR_LONGHAND_PENDING(id, what) alt_##id,
#include "css/props/longhands.def"
#undef ZELVAR_LONGHAND
#undef ZELVAR_LONGHAND_PENDING
  alternative_count
};
inline constexpr int longhand_count = alternative_count - alt_custom_property - 1;

// The longhand alternative of a longhand's name; nothing for shorthands,
// descriptors and custom properties.
std::optional<alternative> longhand_alternative(propnames::prop_id p);
// The name of a longhand alternative.
propnames::prop_id longhand_name(alternative a);

class property {
 public:
  // From any alternative type A (it names its position as A::position and
  // what the property keeps of it as A::record: a longhand keeps only its
  // specified state, so that longhands of one value type share their code).
  template <class A, class = std::enable_if_t<std::is_same_v<decltype(A::position), const alternative>>>
  property(A a) : alt_(A::position), p_(std::make_shared<const typename A::record>(A::record_of(std::move(a)))) {}

  alternative which() const { return alt_; }
  // The record of alternative A (for a longhand, its spec), or null.
  template <class A>
  const typename A::record* get_if() const {
    return alt_ == A::position ? static_cast<const typename A::record*>(p_.get()) : nullptr;
  }
  template <class A>
  bool is() const {
    return alt_ == A::position;
  }

  friend bool operator==(const property& a, const property& b);
  friend std::weak_ordering operator<=>(const property& a, const property& b);

 private:
  friend struct property_access;
  property(alternative a, std::shared_ptr<const void> p) : alt_(a), p_(std::move(p)) {}
  alternative alt_;
  std::shared_ptr<const void> p_;
};

// The expansion of one shorthand declaration, one element per longhand set;
// for a shorthand whose value holds var(), its longhands with pending_subst
// and then the shorthand_with_vars.
struct compound {
  using record = compound;  // kept whole
  static compound record_of(compound a) { return a; }
  static constexpr alternative position = alt_compound;
  std::vector<property> list;
  friend bool operator==(const compound&, const compound&) = default;
  friend auto operator<=>(const compound&, const compound&) = default;
};

// A shorthand's name and its value as written, still holding var().
struct shorthand_with_vars {
  using record = shorthand_with_vars;  // kept whole
  static shorthand_with_vars record_of(shorthand_with_vars a) { return a; }
  static constexpr alternative position = alt_shorthand_with_vars;
  propnames::prop_name name;
  css::value raw;
  friend bool operator==(const shorthand_with_vars&, const shorthand_with_vars&) = default;
  friend auto operator<=>(const shorthand_with_vars&, const shorthand_with_vars&) = default;
};

// A custom property: "inherit", "initial", or its value as written (with
// value_with_vars when it holds var()); never pending_subst.
struct custom_property {
  using record = custom_property;  // kept whole
  static custom_property record_of(custom_property a) { return a; }
  static constexpr alternative position = alt_custom_property;
  propnames::custom_prop_name name;
  css::property::spec<css::value> spec;
  friend bool operator==(const custom_property&, const custom_property&) = default;
  friend auto operator<=>(const custom_property&, const custom_property&) = default;
};

using properties = std::vector<property>;

// A longhand alternative in one of the states that hold no value, whatever
// its value type.
enum class keyword_spec { inherit, initial, pending_subst };
property keyword_longhand(alternative a, keyword_spec k);

// The lone lower-case keywords: nothing else counts as "inherit" or "initial".
bool is_lone_keyword(const value& v, std::string_view keyword);

// The specified state of a longhand's value, the rule every longhand goes by:
// the lone keywords, a value holding var() kept as written, else the
// parser's value; nothing when the parser refuses the value.
template <class T, class Parse>
std::optional<spec<T>> parse_longhand_spec(Parse&& parse, const value& v) {
  if (is_lone_keyword(v, "inherit")) return spec<T>(typename spec<T>::inherit{});
  if (is_lone_keyword(v, "initial")) return spec<T>(typename spec<T>::initial{});
  if (value_has_var(v)) return spec<T>(typename spec<T>::value_with_vars{v});
  std::optional<T> typed = parse(v);
  if (!typed) return std::nullopt;
  return spec<T>(typename spec<T>::value{std::move(*typed)});
}
template <class T>
std::optional<spec<T>> longhand_spec(const value& v, std::optional<T> (*parse)(const value&)) {
  return parse_longhand_spec<T>(parse, v);
}

// How far the table can type a name's declarations.
enum class support {
  typed,      // custom properties and the longhands and shorthands whose parsers exist
  not_built,  // a longhand or shorthand whose value parser is not built yet
  descriptor  // read by the at-rules only: never an element property
};
support support_of(const propnames::prop_name& p);

// Types one declaration. A custom property always gives a value. A refused
// value is an error "invalid value for 'NAME'"; a descriptor the error
// "'NAME' is not an element property"; a property whose value parser is not
// built yet, whatever its value, "the value parser of property 'NAME' is not
// built yet" (support_of tells the three apart without reading the text).
result<property> parse_property(const propnames::prop_name& name, const value& v);

// A shorthand's value (no lone keyword, no var()) as the longhands it sets;
// an error for a value the shorthand refuses, for a shorthand whose parser is
// not built yet and for any other name.
result<properties> parse_shorthand(const propnames::prop_name& name, const value& v);

}  // namespace zelvar::css::property
