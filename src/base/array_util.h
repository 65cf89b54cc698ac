#pragma once
// Array searches and one-element extensions. Arrays are std::vector, indexed
// from 0; a failed search is an empty optional.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/abort.h"

namespace zelvar::array_util {

// A new array one longer, the value at 0.
template <class T>
std::vector<T> prepend(const T& value, const std::vector<T>& array) {
  std::vector<T> out;
  out.reserve(array.size() + 1);
  out.push_back(value);
  out.insert(out.end(), array.begin(), array.end());
  return out;
}

// A new array one longer, the value last.
template <class T>
std::vector<T> append(const std::vector<T>& array, const T& value) {
  std::vector<T> out;
  out.reserve(array.size() + 1);
  out.insert(out.end(), array.begin(), array.end());
  out.push_back(value);
  return out;
}

// `compare(element)` tells how the sought key compares with the element (< 0,
// 0 or > 0, or an ordering). The index of an element equal to the key, or of
// the last element below it, between the inclusive indexes low and high; none
// when the key is below the element at low or the range is empty.
template <class T, class Compare>
std::optional<std::size_t> floor_search_in_range(Compare compare, const std::vector<T>& array,
                                                 std::ptrdiff_t low, std::ptrdiff_t high) {
  if (low > high) return std::nullopt;
  if (low < 0 || high >= static_cast<std::ptrdiff_t>(array.size()))
    abort::abort("floor_search_in_range: range outside the array");
  std::optional<std::size_t> found;
  while (low <= high) {
    std::ptrdiff_t mid = low + (high - low) / 2;
    auto c = compare(array[static_cast<std::size_t>(mid)]);
    if (c == 0) return static_cast<std::size_t>(mid);
    if (c < 0) {
      high = mid - 1;
    } else {
      found = static_cast<std::size_t>(mid);
      low = mid + 1;
    }
  }
  return found;
}

template <class T, class Compare>
std::optional<std::size_t> floor_search(Compare compare, const std::vector<T>& array) {
  return floor_search_in_range(compare, array, 0, static_cast<std::ptrdiff_t>(array.size()) - 1);
}

// The first index at or after `start` whose element passes; none when the
// start lies outside the array or no element passes.
template <class T, class Test>
std::optional<std::size_t> find_index_from(Test test, const std::vector<T>& array, std::ptrdiff_t start) {
  if (start < 0) return std::nullopt;
  for (std::size_t i = static_cast<std::size_t>(start); i < array.size(); ++i)
    if (test(array[i])) return i;
  return std::nullopt;
}

}  // namespace zelvar::array_util
