#include "unicode/utf16_text.h"

#include <unicode/utf8.h>

namespace zelvar::unicode::utf16 {

namespace {

void append(std::string& out, char32_t c) {
  char buf[U8_MAX_LENGTH];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  out.append(buf, static_cast<size_t>(n));
}

bool is_high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

codepoint::unicode combine_surrogates(uint32_t high, uint32_t low) {
  // Anything but a high and a low surrogate would give a value outside the
  // code space (or below zero), so it is refused as a whole.
  if (!is_high(high) || !is_low(low)) return 0xFFFD;
  return static_cast<codepoint::unicode>(0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00));
}

std::string decode_utf16(endianness order, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) {
    auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return order == endianness::big_endian ? static_cast<uint32_t>(a << 8 | b) : static_cast<uint32_t>(b << 8 | a);
  };
  size_t i = 0;
  while (i < bytes.size()) {
    if (i + 1 >= bytes.size()) {  // a lone last byte
      append(out, 0xFFFD);
      break;
    }
    uint32_t u = unit(i);
    i += 2;
    if (!is_high(u) && !is_low(u)) {
      append(out, u);
    } else if (is_low(u)) {
      append(out, 0xFFFD);
    } else if (i + 1 >= bytes.size()) {  // the text ends after the high surrogate
      append(out, 0xFFFD);
      break;
    } else if (uint32_t next = unit(i); is_low(next)) {
      append(out, combine_surrogates(u, next));
      i += 2;
    } else {
      append(out, 0xFFFD);
    }
  }
  return out;
}

}  // namespace zelvar::unicode::utf16
