#pragma once
// Four-byte tags naming tables, scripts, languages and features: the first
// byte is the most significant ("cmap" is 0x636D6170).
#include <cstdint>
#include <string>
#include <string_view>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::tag {

using tag = uint32_t;

constexpr tag make(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
}

// The four characters when all are printable ASCII ("OS/2", "cvt "), else
// "0x" and eight lower-case hexadecimal digits.
std::string display(tag t);
// Up to four printable ASCII characters, padded with spaces; bad_value otherwise.
binary::read_result<tag> from_text(std::string_view text);

}  // namespace zelvar::glyphery::tag
