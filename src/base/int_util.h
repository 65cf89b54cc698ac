#pragma once
// Integer list functions and clamps.
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvar::int_util {

// The sum, wrapping around on overflow as 64-bit arithmetic does.
std::int64_t sum(const std::vector<std::int64_t>& list);

std::optional<std::int64_t> min_list(const std::vector<std::int64_t>& list);
std::optional<std::int64_t> max_list(const std::vector<std::int64_t>& list);

// min(x, hi), then raised to lo: lo wins when lo > hi.
std::int64_t clamp(std::int64_t x, std::int64_t lo, std::int64_t hi);

}  // namespace zelvar::int_util
