/*
 * Converts tags to display text and back, accepting the same bytes, 0x20 to 0x7E, in both
 * directions.
 */
#include "fonts/glyphery/tag.h"

#include <cstdio>

namespace zelvar::glyphery::tag {

std::string display(tag t) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = static_cast<char>((t >> shift) & 0xFF);
    // One unprintable byte turns the whole tag into hexadecimal, dropping characters already
    // gathered.
    if (c < 0x20 || c > 0x7E) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(t));
      return buf;
    }
    s += c;
  }
  return s;
}

binary::read_result<tag> from_text(std::string_view text) {
  if (text.size() > 4) return binary::read_error::bad_value;
  tag t = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Missing positions become spaces: "cvt" gives 0x63767420, empty text 0x20202020.
    unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (c < 0x20 || c > 0x7E) return binary::read_error::bad_value;
    t = t << 8 | c;
  }
  return t;
}

}  // namespace zelvar::glyphery::tag
