#pragma once
// Searches over arrays (std::vector, indexed from 0) that give an index, the
// array's size standing for "none".
#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/abort.h"

namespace zelvar::binary_search {

// The first index at or after `start` whose element passes, else the size. A
// start outside 0..size is a broken invariant of the caller.
template <class T, class Test>
std::size_t find_from(Test test, const std::vector<T>& array, std::ptrdiff_t start) {
  if (start < 0) abort::abort("R6024");
  if (static_cast<std::size_t>(start) > array.size()) abort::abort("R0036");
  auto it = std::find_if(array.begin() + start, array.end(), test);
  return static_cast<std::size_t>(it - array.begin());
}

// The smallest index in [low, high) whose element passes, where the passing
// elements form a suffix of the range; high when none passes, low when the
// range is empty.
template <class T, class Test>
std::size_t partition_point_in_range(Test test, const std::vector<T>& array, std::size_t low,
                                     std::size_t high) {
  if (low >= high) return low;
  if (high > array.size()) abort::abort("partition_point_in_range: range outside the array");
  auto it = std::partition_point(array.begin() + static_cast<std::ptrdiff_t>(low),
                                 array.begin() + static_cast<std::ptrdiff_t>(high),
                                 [&](const T& x) { return !test(x); });
  return static_cast<std::size_t>(it - array.begin());
}

template <class T, class Test>
std::size_t partition_point(Test test, const std::vector<T>& array) {
  return partition_point_in_range(test, array, 0, array.size());
}

}  // namespace zelvar::binary_search
