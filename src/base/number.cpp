/*
 * Converts and compares numbers by first asking which alternative each holds; integers are
 * compared as integers, without a detour through double that could round large ones.
 */
#include "base/number.h"

#include "base/float_util.h"

namespace zelvar::number {

double to_float(const number& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n)) return static_cast<double>(*i);
  return std::get<double>(n);
}

std::weak_ordering compare(const number& a, const number& b) {
  // Int 5 against float 1.5 compares indices 0 and 1, giving less.
  if (a.index() != b.index()) return a.index() <=> b.index();
  if (const auto* i = std::get_if<std::int64_t>(&a)) return *i <=> std::get<std::int64_t>(b);
  return float_util::compare(std::get<double>(a), std::get<double>(b));
}

bool equal(const number& a, const number& b) {
  if (a.index() != b.index()) return false;
  if (const auto* i = std::get_if<std::int64_t>(&a)) return *i == std::get<std::int64_t>(b);
  return float_util::equal(std::get<double>(a), std::get<double>(b));
}

}  // namespace zelvar::number
