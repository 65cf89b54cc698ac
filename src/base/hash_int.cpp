#include "base/hash_int.h"

namespace zelvar::hash_int {

// Unsigned arithmetic: products wrap modulo 2^64 and shifts are logical.
std::uint64_t hash(std::uint64_t x) {
  x = x * ((std::uint64_t{1} << 21) - 1) - 1;
  x ^= x >> 24;
  x *= 265;
  x ^= x >> 14;
  x *= 21;
  x ^= x >> 28;
  x *= (std::uint64_t{1} << 31) + 1;
  return x;
}

}  // namespace zelvar::hash_int
