#pragma once
// Building blocks for property grammars: components in any order, each at most
// once, and components that may be left out for a default. A parser takes
// items from the front of a list of component values and hands back the rest;
// a parser that gives no value has consumed nothing. Matching is greedy: a
// component once taken is not given back for a later alternative.
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "css/syntax/css.h"

namespace zelvar::css::value_utils {

// The items not yet consumed: always a tail of the list the caller passed in,
// so that list must outlive every rest handed back.
using items = std::span<const value>;

template <class T>
struct parsed {
  T value;
  items rest;
};

template <class T>
using value_parser = std::function<std::optional<parsed<T>>(items)>;

// A test of one component value.
template <class T>
using value_test = std::function<std::optional<T>(const value&)>;

// P's value and rest, or `d` with the input unchanged; never fails.
template <class T>
value_parser<T> optional(value_parser<T> p, T d) {
  return [p = std::move(p), d = std::move(d)](items in) -> std::optional<parsed<T>> {
    if (auto r = p(in)) return r;
    return parsed<T>{d, in};
  };
}

namespace detail {
// One A and one B in either order, each optional; when neither matches at the
// start, the defaults, or nothing when one of them is required.
template <class A, class B>
std::optional<parsed<std::pair<A, B>>> any_order2(const value_parser<A>& pa, const A& a, const value_parser<B>& pb,
                                                  const B& b, items in, bool required) {
  using out = parsed<std::pair<A, B>>;
  if (auto x = pa(in)) {
    if (auto y = pb(x->rest)) return out{{std::move(x->value), std::move(y->value)}, y->rest};
    return out{{std::move(x->value), b}, x->rest};
  }
  if (auto y = pb(in)) {
    if (auto x = pa(y->rest)) return out{{std::move(x->value), std::move(y->value)}, x->rest};
    return out{{a, std::move(y->value)}, y->rest};
  }
  if (required) return std::nullopt;
  return out{{a, b}, in};
}
}  // namespace detail

// One A and one B in either order, each optional; never fails.
template <class A, class B>
value_parser<std::pair<A, B>> optional_any_order2(value_parser<A> pa, A a, value_parser<B> pb, B b) {
  return [=](items in) { return detail::any_order2(pa, a, pb, b, in, false); };
}

// As optional_any_order2, but at least one of the two must be there.
template <class A, class B>
value_parser<std::pair<A, B>> any_order2(value_parser<A> pa, A a, value_parser<B> pb, B b) {
  return [=](items in) { return detail::any_order2(pa, a, pb, b, in, true); };
}

// An A and a B, both required, in either order. When A then B fails, B then A
// is tried again from the start of the input.
template <class A, class B>
value_parser<std::pair<A, B>> both_any_order(value_parser<A> pa, value_parser<B> pb) {
  return [pa = std::move(pa), pb = std::move(pb)](items in) -> std::optional<parsed<std::pair<A, B>>> {
    if (auto x = pa(in))
      if (auto y = pb(x->rest)) return parsed<std::pair<A, B>>{{std::move(x->value), std::move(y->value)}, y->rest};
    if (auto y = pb(in))
      if (auto x = pa(y->rest)) return parsed<std::pair<A, B>>{{std::move(x->value), std::move(y->value)}, x->rest};
    return std::nullopt;
  };
}

// One each of A, B and C in any order, each optional but at least one there;
// the first component decides which parser goes first for the other two.
template <class A, class B, class C>
value_parser<std::tuple<A, B, C>> any_order3(value_parser<A> pa, A a, value_parser<B> pb, B b, value_parser<C> pc,
                                             C c) {
  return [=](items in) -> std::optional<parsed<std::tuple<A, B, C>>> {
    using out = parsed<std::tuple<A, B, C>>;
    if (auto x = pa(in)) {
      auto yz = *detail::any_order2(pb, b, pc, c, x->rest, false);
      return out{{std::move(x->value), std::move(yz.value.first), std::move(yz.value.second)}, yz.rest};
    }
    if (auto y = pb(in)) {
      auto xz = *detail::any_order2(pa, a, pc, c, y->rest, false);
      return out{{std::move(xz.value.first), std::move(y->value), std::move(xz.value.second)}, xz.rest};
    }
    if (auto z = pc(in)) {
      auto xy = *detail::any_order2(pa, a, pb, b, z->rest, false);
      return out{{std::move(xy.value.first), std::move(xy.value.second), std::move(z->value)}, xy.rest};
    }
    return std::nullopt;
  };
}

// The test applied to the first item; nothing for an empty list.
template <class T>
value_parser<T> one_value(value_test<T> f) {
  return [f = std::move(f)](items in) -> std::optional<parsed<T>> {
    if (in.empty()) return std::nullopt;
    auto x = f(in.front());
    if (!x) return std::nullopt;
    return parsed<T>{std::move(*x), in.subspan(1)};
  };
}

// F's value for v, else G's.
template <class T>
std::optional<T> first_of(const value_test<T>& f, const value_test<T>& g, const value& v) {
  if (auto x = f(v)) return x;
  return g(v);
}

}  // namespace zelvar::css::value_utils
