#pragma once
// The operations of the property union's alternatives, instantiated for each
// value type. The table is built in two files, each for half of the
// alternatives (property_ops_1.cpp, property_ops_2.cpp), so that the halves
// compile apart: together they instantiate the comparisons and records of
// every longhand's value type, more than one compiler should hold at once.
#include <array>
#include <variant>

#include "base/abort.h"
#include "css/props/longhands.h"
#include "css/props/property_table.h"

namespace zelvar::css::property::ops {

// Instantiated once per record or value type, not once per alternative: the
// many longhands of one value type share them.
template <class R>
bool equal_as(const void* a, const void* b) {
  return *static_cast<const R*>(a) == *static_cast<const R*>(b);
}
template <class R>
std::weak_ordering compare_as(const void* a, const void* b) {
  return *static_cast<const R*>(a) <=> *static_cast<const R*>(b);
}

// A longhand's record compared by hand, as the variant's own operators would:
// the position of the state first, then what it holds. Those operators go
// through the variant's visitation machinery, which instantiated for every
// value type cost most of this table's compile time; the index and a get_if
// cost little.
template <class T>
bool spec_equal(const void* a, const void* b) {
  const auto& x = static_cast<const spec<T>*>(a)->v;
  const auto& y = static_cast<const spec<T>*>(b)->v;
  if (x.index() != y.index()) return false;
  if (const auto* p = std::get_if<spec_value<T>>(&x)) return p->typed == std::get_if<spec_value<T>>(&y)->typed;
  if (const auto* p = std::get_if<spec_value_with_vars>(&x))
    return p->raw == std::get_if<spec_value_with_vars>(&y)->raw;
  return true;  // the keyword states hold nothing
}
template <class T>
std::weak_ordering spec_compare(const void* a, const void* b) {
  const auto& x = static_cast<const spec<T>*>(a)->v;
  const auto& y = static_cast<const spec<T>*>(b)->v;
  if (auto c = x.index() <=> y.index(); c != 0) return c;
  if (const auto* p = std::get_if<spec_value<T>>(&x)) return p->typed <=> std::get_if<spec_value<T>>(&y)->typed;
  if (const auto* p = std::get_if<spec_value_with_vars>(&x))
    return p->raw <=> std::get_if<spec_value_with_vars>(&y)->raw;
  return std::weak_ordering::equivalent;
}

template <class T>
property with_keyword(alternative a, keyword_spec k) {
  switch (k) {
    case keyword_spec::inherit:
      return property_access::make<spec<T>>(a, spec_inherit{});
    case keyword_spec::initial:
      return property_access::make<spec<T>>(a, spec_initial{});
    case keyword_spec::pending_subst:
      break;
  }
  return property_access::make<spec<T>>(a, spec_pending_subst{});
}
template <class T>
property with_vars(alternative a, const value& v) {
  return property_access::make<spec<T>>(a, spec_value_with_vars{v});
}
template <class T>
property with_value(alternative a, void* typed) {
  return property_access::make<spec<T>>(a, spec_value<T>{std::move(*static_cast<T*>(typed))});
}

// The general alternatives are no longhands.
inline property no_keyword(alternative, keyword_spec) {
  abort::abort("keyword_longhand: not a longhand alternative");
}
inline property no_vars(alternative, const value&) { abort::abort("not a longhand alternative"); }
inline property no_value(alternative, void*) { abort::abort("not a longhand alternative"); }

template <int Half, class Alt>
constexpr alternative_ops longhand_ops() {
  if constexpr ((Alt::position < ops_split ? 0 : 1) == Half) {
    using T = typename Alt::value_type;
    return {spec_equal<T>, spec_compare<T>, with_keyword<T>, with_vars<T>, with_value<T>};
  } else {
    return {};
  }
}

// The entries of one half; the other half's stay empty.
template <int Half>
constexpr std::array<alternative_ops, alternative_count> table_half() {
  std::array<alternative_ops, alternative_count> t{};
  if constexpr (Half == 0) {
    t[alt_compound] = {equal_as<compound>, compare_as<compound>, no_keyword, no_vars, no_value};
    t[alt_shorthand_with_vars] = {equal_as<shorthand_with_vars>, compare_as<shorthand_with_vars>, no_keyword,
                                  no_vars, no_value};
    t[alt_custom_property] = {equal_as<custom_property>, compare_as<custom_property>, no_keyword, no_vars, no_value};
  }
#define ZELVAR_LONGHAND(id, type) t[alt_##id] = longhand_ops<Half, id>();
#define ZELVAR_LONGHAND_PENDING(id, what) ZELVAR_LONGHAND(id, what)
#include "css/props/longhands.def"
#undef ZELVAR_LONGHAND
#undef ZELVAR_LONGHAND_PENDING
  return t;
}

}  // namespace zelvar::css::property::ops
