#include "fonts/glyphery/macroman.h"

#include <array>

#include "base/utf8.h"
#include "fonts/glyphery/generated_tables.h"

namespace zelvar::glyphery::macroman {

namespace {
bool unmapped_high(uint8_t b) {
  switch (b) {
    case 0xAD: case 0xB0: case 0xB2: case 0xB3: case 0xB6: case 0xB7: case 0xB8: case 0xB9:
    case 0xBA: case 0xBD: case 0xC3: case 0xC5: case 0xC6: case 0xD7: case 0xF0:
      return true;
    default:
      return false;
  }
}
}  // namespace

std::optional<char32_t> macroman_to_char(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (unmapped_high(byte)) return std::nullopt;
  if (byte == 0xDB) return 0x00A4;
  if (byte == 0xF6) return 0x005E;
  return generated::macintosh_high[byte - 0x80];
}

std::optional<uint8_t> char_to_macroman(char32_t c) {
  if (c < 0x7F) return static_cast<uint8_t>(c);
  if (c == 0x7F || c > 0xFFFF) return std::nullopt;
  // The table is small and fixed; a reverse index built once answers in constant time.
  static const auto reverse = [] {
    std::array<uint8_t, 0x10000> r{};
    for (int b = 0xFF; b >= 0x80; --b) {
      auto ch = macroman_to_char(static_cast<uint8_t>(b));
      if (ch && *ch >= 0x80) r[*ch] = static_cast<uint8_t>(b);
    }
    return r;
  }();
  uint8_t b = reverse[c];
  if (b == 0) return std::nullopt;
  return b;
}

std::optional<std::string> decode_macintosh(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    if (b < 0x80)
      out += static_cast<char>(b);
    else
      utf8::append_encoded(out, generated::macintosh_high[b - 0x80]);
  }
  return out;
}

}  // namespace zelvar::glyphery::macroman
