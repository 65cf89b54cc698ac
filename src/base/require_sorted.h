#pragma once
// Checks of invariants of the data. Each takes a short text naming the place
// of the check ("R4003") and raises a program error carrying exactly that
// text when the condition does not hold; the job's exception handler logs it.
#include <cstddef>
#include <functional>
#include <iterator>
#include <string_view>

namespace zelvar::require_sorted {

[[noreturn]] void fail(std::string_view text);

namespace detail {
// Every element stands in `order` to the one before it.
template <class List, class Order>
void require_chain(std::string_view text, const List& list, Order order) {
  auto it = std::begin(list), end = std::end(list);
  if (it == end) return;
  for (auto prev = it++; it != end; prev = it++)
    if (!order(*prev, *it)) fail(text);
}

// The same, the first element standing in `order` to `start`.
template <class Int, class List, class Order>
void require_chain_from(std::string_view text, Int start, const List& list, Order order) {
  auto it = std::begin(list);
  if (it == std::end(list)) return;
  if (!order(start, *it)) fail(text);
  require_chain(text, list, order);
}
}  // namespace detail

// Strictly ascending integers (any range of them).
template <class List>
void require_strictly_ascending(std::string_view text, const List& list) {
  detail::require_chain(text, list, std::less<>{});
}

// Strictly ascending, the first greater than `start`.
template <class Int, class List>
void require_strictly_ascending_above(std::string_view text, Int start, const List& list) {
  detail::require_chain_from(text, start, list, std::less<>{});
}

template <class List>
void require_strictly_descending(std::string_view text, const List& list) {
  detail::require_chain(text, list, std::greater<>{});
}

// Strictly descending, the first less than `start`.
template <class Int, class List>
void require_strictly_descending_below(std::string_view text, Int start, const List& list) {
  detail::require_chain_from(text, start, list, std::greater<>{});
}

template <class A, class B>
void require_same_length(std::string_view text, const A& a, const B& b) {
  if (std::size(a) != std::size(b)) fail(text);
}

// `a` has no more elements than `b`.
template <class A, class B>
void require_not_longer(std::string_view text, const A& a, const B& b) {
  if (std::size(a) > std::size(b)) fail(text);
}

// Equal by the values' own equality.
template <class T>
void require_equal(std::string_view text, const T& a, const T& b) {
  if (!(a == b)) fail(text);
}

// Identical integers, or identical records (pointers, shared handles).
template <class T>
void require_same(std::string_view text, const T& a, const T& b) {
  if (!(a == b)) fail(text);
}

void require_int_less(std::string_view text, long long a, long long b);
void require_int_at_most(std::string_view text, long long a, long long b);
void require_float_equal(std::string_view text, double a, double b);  // a NaN never is
void require_float_less(std::string_view text, double a, double b);
void require_float_at_most(std::string_view text, double a, double b);
void require_true(std::string_view text, bool condition);
void require_false(std::string_view text, bool condition);

// Every element passes `test`, tested in order.
template <class Test, class List>
void require_all(std::string_view text, Test test, const List& list) {
  for (const auto& x : list)
    if (!test(x)) fail(text);
}

// Applies a check that raises by itself, check(text, element), to every
// element in order.
template <class Check, class List>
void require_each(std::string_view text, Check check, const List& list) {
  for (const auto& x : list) check(text, x);
}

}  // namespace zelvar::require_sorted
