#pragma once
// A block size during layout: known in points, or not known yet. A known
// size orders before an unknown one.
#include <compare>
#include <optional>
#include <variant>

namespace zelvar::used_size {

struct definite {
  double value = 0;
};
struct indefinite {};

struct used_size {
  std::variant<definite, indefinite> v;
  // Exact: sizes compare their points as floats.
  friend bool operator==(const used_size& a, const used_size& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const used_size& a, const used_size& b);
};

used_size from_maybe_length(std::optional<double> points);
// 0 for an unknown size.
double value_or_zero(const used_size& s);
// Both unknown, or both known and at most 0.0001 pt apart.
bool approx_equal(const used_size& a, const used_size& b);
bool equal(const used_size& a, const used_size& b);
std::weak_ordering compare(const used_size& a, const used_size& b);

}  // namespace zelvar::used_size
