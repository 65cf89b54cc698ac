#pragma once
// Sets of vertical stretches of a page: the heights already taken in a
// side-note column. A set is its boundaries in ascending order, read in
// pairs (lower end included, upper end excluded); an odd count ends with a
// stretch that has no upper end. Stretches never overlap or touch: those
// that would are one. Values, compared as lists of floats.
#include <compare>
#include <utility>
#include <vector>

namespace zelvar::pack::intervals {

struct intervals {
  std::vector<double> bounds;
  friend bool operator==(const intervals&, const intervals&) = default;
  friend auto operator<=>(const intervals&, const intervals&) = default;
};

intervals empty_intervals();
// [a, b), or the empty set unless a < b.
intervals make_interval(double a, double b);
intervals union_intervals(const intervals& x, const intervals& y);
intervals intersect_intervals(const intervals& x, const intervals& y);
// Every boundary minus d.
intervals shift_intervals(const intervals& x, double d);
bool in_intervals(const intervals& x, double y);
// Every stretch at most 1e-4 long; an unbounded one never is.
bool negligible_intervals(const intervals& x);
// Each bounded stretch as (upper, lower), the highest first, in front of
// `onto`.
std::vector<std::pair<double, double>> interval_pairs_onto(const intervals& x,
                                                           std::vector<std::pair<double, double>> onto);

}  // namespace zelvar::pack::intervals
