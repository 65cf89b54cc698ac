#pragma once
// How much a line must stretch or shrink to fill its measure: the slack over
// the line's stretch (positive) or shrink (negative), or an infinity when the
// line has no stretch or shrink to give. The alternatives order as declared,
// then ratios by value, so lines and break points compare structurally.
#include <compare>
#include <variant>

#include "geom/real.h"

namespace zelvar::adj_ratio {

struct positive_infinite {
  friend auto operator<=>(const positive_infinite&, const positive_infinite&) = default;
};
struct negative_infinite {
  friend auto operator<=>(const negative_infinite&, const negative_infinite&) = default;
};
struct ratio {
  geom::real value = 0;
  friend bool operator==(const ratio&, const ratio&) = default;
  friend auto operator<=>(const ratio&, const ratio&) = default;
};

using adjustment_ratio = std::variant<positive_infinite, negative_infinite, ratio>;

// The number of a finite ratio, or nothing for an infinity.
inline const ratio* as_ratio(const adjustment_ratio& r) { return std::get_if<ratio>(&r); }

}  // namespace zelvar::adj_ratio
