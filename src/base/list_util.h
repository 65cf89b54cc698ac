#pragma once
// List operations that the standard library lacks. Lists are std::vector;
// every operation is a pure function of its arguments, and a failing case is
// an empty optional, never an exception.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/array_util.h"

namespace zelvar::list_util {

// The head and the tail; none for the empty list.
template <class T>
std::optional<std::pair<T, std::vector<T>>> head_tail(const std::vector<T>& list) {
  if (list.empty()) return std::nullopt;
  return std::pair<T, std::vector<T>>(list.front(), std::vector<T>(list.begin() + 1, list.end()));
}

// True when some element occurs twice; stops at the first repeat.
template <class T>
bool has_duplicates(const std::vector<T>& list) {
  std::set<T> seen;
  for (const T& x : list)
    if (!seen.insert(x).second) return true;
  return false;
}

template <class T>
bool all_distinct(const std::vector<T>& list) { return !has_duplicates(list); }

template <class T>
bool has_adjacent_equal(const std::vector<T>& list) {
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i - 1] == list[i]) return true;
  return false;
}

// a, b, c gives (a, b), (b, c).
template <class T>
std::vector<std::pair<T, T>> adjacent_pairs(const std::vector<T>& list) {
  std::vector<std::pair<T, T>> out;
  for (std::size_t i = 1; i < list.size(); ++i) out.emplace_back(list[i - 1], list[i]);
  return out;
}

// The separator between each two consecutive elements.
template <class T>
std::vector<T> intersperse(const T& separator, const std::vector<T>& list) {
  std::vector<T> out;
  if (!list.empty()) out.reserve(2 * list.size() - 1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out.push_back(list[i]);
  }
  return out;
}

// For each element in order: map(element, acc1) gives (value, new acc1), and
// fold(value, acc2) gives the new acc2. Yields acc2.
template <class T, class Map, class Fold, class Acc1, class Acc2>
Acc2 map_foldl(Map map, Fold fold, const std::vector<T>& list, Acc1 acc1, Acc2 acc2) {
  for (const T& x : list) {
    auto [value, next1] = map(x, std::move(acc1));
    acc1 = std::move(next1);
    acc2 = fold(std::move(value), std::move(acc2));
  }
  return acc2;
}

// Left fold threading several accumulators: step(element, accs...) returns
// the tuple of the new accumulators.
template <class T, class Step, class... Acc>
std::tuple<Acc...> foldl_n(Step step, const std::vector<T>& list, Acc... acc) {
  std::tuple<Acc...> state(std::move(acc)...);
  for (const T& x : list)
    state = std::apply([&](auto&&... a) { return step(x, std::move(a)...); }, std::move(state));
  return state;
}

// The same from the last element to the first.
template <class T, class Step, class... Acc>
std::tuple<Acc...> foldr_n(Step step, const std::vector<T>& list, Acc... acc) {
  std::tuple<Acc...> state(std::move(acc)...);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    state = std::apply([&](auto&&... a) { return step(*it, std::move(a)...); }, std::move(state));
  return state;
}

// One array holding the elements of all arrays in order.
template <class T>
std::vector<T> array_append_list(const std::vector<std::vector<T>>& arrays) {
  std::size_t total = 0;
  for (const auto& a : arrays) total += a.size();
  std::vector<T> out;
  out.reserve(total);
  for (const auto& a : arrays) out.insert(out.end(), a.begin(), a.end());
  return out;
}

// The list without its first n elements; empty when it is shorter or n < 0.
template <class T>
std::vector<T> drop_or_empty(std::ptrdiff_t n, const std::vector<T>& list) {
  if (n < 0 || static_cast<std::size_t>(n) > list.size()) return {};
  return std::vector<T>(list.begin() + n, list.end());
}

// The mapped results of the leading elements for which f (returning an
// optional) succeeds, and the rest of the list from the first failure.
template <class T, class F>
auto map_while(F f, const std::vector<T>& list) {
  using U = typename decltype(f(list.front()))::value_type;
  std::pair<std::vector<U>, std::vector<T>> out;
  std::size_t i = 0;
  for (; i < list.size(); ++i) {
    auto mapped = f(list[i]);
    if (!mapped) break;
    out.first.push_back(std::move(*mapped));
  }
  out.second.assign(list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
  return out;
}

// The first element that passes and the list without it; none when no
// element passes.
template <class T, class Test>
std::optional<std::pair<T, std::vector<T>>> remove_first_match(Test test, const std::vector<T>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!test(list[i])) continue;
    std::vector<T> rest(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i));
    rest.insert(rest.end(), list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end());
    return std::pair<T, std::vector<T>>(list[i], std::move(rest));
  }
  return std::nullopt;
}

// The columns of a list of rows: as many as the shortest row has elements,
// each as long as the number of rows.
template <class T>
std::vector<std::vector<T>> transpose(const std::vector<std::vector<T>>& rows) {
  if (rows.empty()) return {};
  std::size_t columns = rows.front().size();
  for (const auto& row : rows) columns = std::min(columns, row.size());
  std::vector<std::vector<T>> out(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    out[c].reserve(rows.size());
    for (const auto& row : rows) out[c].push_back(row[c]);
  }
  return out;
}

template <class A, class B>
bool shorter_than(const std::vector<A>& a, const std::vector<B>& b) { return a.size() < b.size(); }

// All elements of `list` but its last, followed by `tail`.
template <class T>
std::vector<T> all_but_last_onto(const std::vector<T>& list, const std::vector<T>& tail) {
  if (list.size() < 2) return tail;
  std::vector<T> out(list.begin(), list.end() - 1);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

template <class T>
std::vector<T> append_nonempty(const std::vector<T>& a, const std::vector<T>& b) {
  if (b.empty()) return a;
  std::vector<T> out;
  out.reserve(a.size() + b.size());
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

template <class T>
std::vector<T> cons_if(bool condition, const T& x, const std::vector<T>& list) {
  return condition ? array_util::prepend(x, list) : list;
}

template <class T>
std::vector<T> cons_maybe(const std::optional<T>& x, const std::vector<T>& list) {
  return x ? cons_if(true, *x, list) : list;
}

}  // namespace zelvar::list_util
