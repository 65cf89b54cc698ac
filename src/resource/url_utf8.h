#pragma once
// The few UTF-8 steps the URL code needs: reading one code point with a
// one-byte U+FFFD for anything ill-formed, and writing one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "unicode/codepoint.h"

namespace zelvar::url_utf8 {

inline constexpr codepoint::unicode replacement_character = 0xFFFD;

struct decoded {
  codepoint::unicode c;
  std::size_t length;  // bytes taken, at least 1
};

// The code point starting at byte offset i (i < text.size()). A byte that does
// not start a well-formed sequence reads as U+FFFD and takes one byte, so that
// every position can be read and the reader always moves forward.
inline decoded decode_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(text[k]); };
  const unsigned b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t left = text.size() - i;
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  std::size_t n = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {replacement_character, 1};
  }
  if (left < n) return {replacement_character, 1};
  const unsigned b1 = byte(i + 1);
  if (b1 < lo || b1 > hi) return {replacement_character, 1};
  codepoint::unicode c = (b0 & (0xFF >> (n + 1)));
  c = (c << 6) | (b1 & 0x3F);
  for (std::size_t k = 2; k < n; ++k) {
    const unsigned b = byte(i + k);
    if (b < 0x80 || b > 0xBF) return {replacement_character, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, n};
}

// Appends the UTF-8 form of c; a value without one (a surrogate or beyond
// U+10FFFF) is written as U+FFFD.
inline void append(std::string& out, codepoint::unicode c) {
  if (codepoint::is_surrogate(c) || c > 0x10FFFF) c = replacement_character;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

inline codepoint::unicodes to_code_points(std::string_view text) {
  codepoint::unicodes out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const decoded d = decode_at(text, i);
    out.push_back(d.c);
    i += d.length;
  }
  return out;
}

inline bool is_well_formed(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const decoded d = decode_at(text, i);
    if (d.c == replacement_character && d.length == 1) return false;
    i += d.length;
  }
  return true;
}

}  // namespace zelvar::url_utf8
