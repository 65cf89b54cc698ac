#pragma once
// The MacRoman table of simple PDF fonts: the code of a character and back,
// and the PostScript glyph name of a code and back (207 named codes).
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvar::unicode::ps_glyph_names {

// 0..126 are themselves; U+005E is 0x5E only (0xF6 is never produced).
std::optional<uint8_t> unicode_to_macroman(char32_t c);
inline bool has_macroman_code(char32_t c) { return unicode_to_macroman(c).has_value(); }
std::optional<char32_t> macroman_to_unicode(int code);
std::optional<std::string_view> macroman_glyph_name(int code);
// The exact inverse of macroman_glyph_name, case-sensitive.
std::optional<uint8_t> macroman_code_of_glyph_name(std::string_view name);

}  // namespace zelvar::unicode::ps_glyph_names
