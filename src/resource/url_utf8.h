#pragma once
// The few UTF-8 steps the URL code needs: reading one code point with a
// one-byte U+FFFD for anything ill-formed, and writing one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "unicode/codepoint.h"
#include "base/utf8.h"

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
  if (auto d = utf8::decode_one(text.substr(i))) return {d->c, d->length};
  return {replacement_character, 1};
}

// Appends the UTF-8 form of c; a value without one (a surrogate or beyond
// U+10FFFF) is written as U+FFFD.
inline void append(std::string& out, codepoint::unicode c) {
  if (codepoint::is_surrogate(c) || c > 0x10FFFF) c = replacement_character;
  utf8::append_encoded(out, c);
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
