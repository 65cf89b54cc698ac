#pragma once
// Where a link or an outline item leads: a page of the output and a height
// on it, or somewhere outside. Every internal target sorts before every
// external one; internal ones by page, then height.
#include <compare>
#include <cstdint>
#include <variant>

#include "resource/locator.h"

namespace zelvar::links {

// A page number from 1 and a vertical position on it.
struct internal {
  std::int64_t page = 1;
  double y = 0;
  friend auto operator<=>(const internal&, const internal&) = default;
};
struct external {
  resource::locator::locator locator;
  friend auto operator<=>(const external&, const external&) = default;
};
// Every internal target sorts before every external one.
using link_target = std::variant<internal, external>;

}  // namespace zelvar::links
