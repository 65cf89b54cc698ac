#include "xml/html_ws.h"

#include "base/utf8.h"

#include <string_view>

namespace zelvar::html_ws {

bool is_html_space(char32_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

namespace {

// Decodes one code point at `i`, advancing `i`; an invalid or truncated
// sequence yields U+FFFD for its first byte only.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (s.size() - i < len) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

}  // namespace

std::string collapse_space(const std::vector<std::string>& strings) {
  std::string out;
  out.reserve(40);
  auto state = preceding_state::empty;
  for (const auto& s : strings) {
    for (std::size_t i = 0; i < s.size();) {
      char32_t c = next_code_point(s, i);
      if (is_html_space(c)) {
        if (state == preceding_state::not_empty) state = preceding_state::collapsed_ws;
        continue;
      }
      if (state == preceding_state::collapsed_ws) out += ' ';
      utf8::append_encoded(out, c);
      state = preceding_state::not_empty;
    }
  }
  return out;
}

}  // namespace zelvar::html_ws
