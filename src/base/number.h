#pragma once
// A number that is either an integer or a float, kept as it was read (the
// CSS tokeniser's numbers). std::variant's own == and <=> give the order of
// the alternatives: every int before every float.
#include <compare>
#include <cstdint>
#include <variant>

namespace zelvar::number {

using number = std::variant<std::int64_t, double>;

// The value as a double.
double to_float(const number& n);

// Every int before every float; within an alternative by value, a NaN tying.
std::weak_ordering compare(const number& a, const number& b);

// The same alternative with equal values: int 1 and float 1.0 differ.
bool equal(const number& a, const number& b);

}  // namespace zelvar::number
