#pragma once
// UTF-16 in either byte order to UTF-8 text, and the joining of surrogate
// pairs. Malformed input never fails: a lone surrogate or a stray last byte
// gives U+FFFD. (The module's file is not called utf16.h, which would hide
// the platform's Unicode header of that name.)
#include <cstdint>
#include <string>
#include <string_view>

#include "unicode/codepoint.h"

namespace zelvar::unicode::utf16 {

enum class endianness : uint8_t { big_endian = 0, little_endian = 1 };

std::string decode_utf16(endianness order, std::string_view bytes);
// The code point of a high and a low surrogate; U+FFFD when the two are not
// such a pair.
codepoint::unicode combine_surrogates(uint32_t high, uint32_t low);

}  // namespace zelvar::unicode::utf16
