#pragma once
// Big5 codes of legacy cmap subtables, decoded as the WHATWG Encoding
// Standard does (the platform converters disagree with it and with each other).
#include <cstdint>
#include <optional>

namespace zelvar::glyphery::big5 {

// Codes below 0x80 are themselves; others are their two bytes, high byte
// first, decoded as one complete input: any decoding error gives none, else
// the first character decoded.
std::optional<char32_t> big5_to_unicode(uint16_t code);
// The WHATWG Big5 encoder's code of a character; none when it has none.
std::optional<uint16_t> unicode_to_big5(char32_t c);

}  // namespace zelvar::glyphery::big5
