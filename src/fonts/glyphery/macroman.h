#pragma once
// Mac Roman bytes of legacy cmap subtables, and the WHATWG "macintosh"
// decoder for name strings. The cmap variant lacks the mathematical signs,
// Greek letters and the logo character, has the currency sign at 0xDB and
// reads 0xF6 as U+005E.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zelvar::glyphery::macroman {

std::optional<char32_t> macroman_to_char(uint8_t byte);
// U+005E is 0x5E only; U+007F and characters outside the table have no byte.
std::optional<uint8_t> char_to_macroman(char32_t c);
inline bool is_macroman(char32_t c) { return char_to_macroman(c).has_value(); }

// The bytes decoded as the WHATWG "macintosh" encoding, as UTF-8.
std::optional<std::string> decode_macintosh(std::span<const uint8_t> bytes);

}  // namespace zelvar::glyphery::macroman
