#include "unicode/windows_1252.h"

#include <array>

namespace zelvar::unicode::windows_1252 {

namespace {
// 0x80-0x9F; the undefined 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their C1 value.
constexpr std::array<char16_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

std::optional<codepoint::unicode> byte_to_unicode(int byte) {
  if (byte <= 0 || byte > 255) return std::nullopt;
  if (byte >= 0x80 && byte <= 0x9F) return static_cast<codepoint::unicode>(high[static_cast<size_t>(byte - 0x80)]);
  return static_cast<codepoint::unicode>(byte);
}

}  // namespace zelvar::unicode::windows_1252
