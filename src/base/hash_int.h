#pragma once
// Integer hashing for hash tables keyed by integers or by identities.
#include <cstdint>

namespace zelvar::hash_int {

// Mixes all 64 bits of x into the result.
std::uint64_t hash(std::uint64_t x);

inline std::uint64_t identity(std::uint64_t x) { return x; }

}  // namespace zelvar::hash_int
