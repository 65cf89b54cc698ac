#pragma once
// Character property lookups that other libraries call with plain integers:
// one code point as an unsigned 32-bit value in, fixed slots out. Code
// points above U+10FFFF and surrogates never reach the character data.
#include <array>
#include <cstdint>

namespace zelvar::unicode_props {

// Full case mappings (unconditional, language-independent) in fixed slots.
// Unused slots hold 0; a first slot of 0 means the character has no mapping
// (it maps to itself). Upper and title mappings take up to three code
// points, lower mappings up to two.
std::array<uint32_t, 3> to_upper(uint32_t c);
std::array<uint32_t, 2> to_lower(uint32_t c);
std::array<uint32_t, 3> to_title(uint32_t c);

}  // namespace zelvar::unicode_props
