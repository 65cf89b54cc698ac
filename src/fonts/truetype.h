#pragma once
// The OS/2 weight and width classes as values, and the 123 Unicode-range
// bits of the OS/2 table as names for the font scan.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvar::truetype {

using truetype_weight = int;

enum class truetype_width : uint8_t {
  ultra_condensed = 1,
  extra_condensed = 2,
  condensed = 3,
  semi_condensed = 4,
  normal = 5,
  semi_expanded = 6,
  expanded = 7,
  extra_expanded = 8,
  ultra_expanded = 9,
};

// The weight for 1 to 1000, else none.
std::optional<truetype_weight> weight_class(int number);
// The width for 1 to 9, else none.
std::optional<truetype_width> width_class(int number);

}  // namespace zelvar::truetype

namespace zelvar::truetype::unicode_range {

// Value n names bit n of ulUnicodeRange1..4 (bits 0 to 122).
using truetype_unicode_range = uint8_t;
constexpr size_t range_count = 123;

// The range's name ("basic_latin", ...).
std::string_view range_name(truetype_unicode_range r);
// The set bits in increasing order; bits 123-127 are ignored and the six
// bits that name ranges which share their bit with another meaning (coptic,
// vai, nko, balinese, phags_pa, phoenician) are never reported.
std::vector<truetype_unicode_range> ranges_of_bits(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4);

}  // namespace zelvar::truetype::unicode_range
