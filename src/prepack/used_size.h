#pragma once
// A size that layout may not know yet: definite (points) or indefinite.
#include <compare>
#include <optional>
#include <variant>

#include "geom/real.h"

namespace zelvar::used_size {

struct definite {
  geom::real value{};
  friend auto operator<=>(const definite&, const definite&) = default;
  friend bool operator==(const definite&, const definite&) = default;
};
struct indefinite {
  friend auto operator<=>(const indefinite&, const indefinite&) = default;
};
using used_size = std::variant<definite, indefinite>;

inline used_size from_maybe_length(std::optional<double> v) {
  if (v) return definite{*v};
  return indefinite{};
}
inline double value_or_zero(const used_size& s) {
  const auto* d = std::get_if<definite>(&s);
  return d ? d->value.v : 0.0;
}
// Both indefinite, or both definite and at most 0.0001 apart.
bool approx_equal(const used_size& a, const used_size& b);

}  // namespace zelvar::used_size
