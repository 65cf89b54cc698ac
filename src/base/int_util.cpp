/*
 * Sums, searches and limits signed 64-bit integers; an empty list sums to 0 but has no minimum or
 * maximum.
 */
#include "base/int_util.h"

#include <algorithm>

namespace zelvar::int_util {

std::int64_t sum(const std::vector<std::int64_t>& list) {
  std::uint64_t total = 0;  // unsigned, so that overflow wraps instead of being undefined
  for (std::int64_t x : list) total += static_cast<std::uint64_t>(x);
  // Converts back modulo 2^64, so the largest value plus 1 comes out as the smallest.
  return static_cast<std::int64_t>(total);
}

std::optional<std::int64_t> min_list(const std::vector<std::int64_t>& list) {
  if (list.empty()) return std::nullopt;
  return *std::min_element(list.begin(), list.end());
}

std::optional<std::int64_t> max_list(const std::vector<std::int64_t>& list) {
  if (list.empty()) return std::nullopt;
  return *std::max_element(list.begin(), list.end());
}

std::int64_t clamp(std::int64_t x, std::int64_t lo, std::int64_t hi) { return std::max(std::min(x, hi), lo); }

}  // namespace zelvar::int_util
