#pragma once
// The letters of the dictionary search's 8-bit alphabet: the bytes from 0x80
// up that stand for accented Latin letters, and the code points they stand
// for. Bytes below 0x80 stand for themselves. A capital and its small letter
// differ only in bit 0x20, except U+02BB (0xB4), which has no capital.
#include <cstdint>
#include <optional>

namespace zelvar::upcase_latin1 {

inline constexpr uint8_t sharp_s = 0xDF;
inline constexpr uint8_t sharp_s_second_byte = 0x9F;
inline constexpr uint8_t zero = 0;
// The caseless letter U+02BB.
inline constexpr uint8_t turned_comma = 0xB4;

// The code point of a high letter; nothing for a byte that is no letter
// (and for every byte below 0x80).
std::optional<char32_t> enc_to_upt(uint8_t b);
// The byte of a code point of the alphabet's high letters.
std::optional<uint8_t> upt_to_enc(char32_t c);

}  // namespace zelvar::upcase_latin1
