/*
 * Escapes one path segment at a time; a whole path must be split at "/" first, because the
 * separator would be escaped too.
 */
#include "resource/percent_encoding.h"

#include <algorithm>
#include <cstdint>

#include "resource/urlspec.h"

namespace zelvar::percent_encoding {

namespace {

bool is_copied(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  switch (b) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case ':': case ';': case '=': case '@': case '_': case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string percent_encode(std::string_view text) {
  const auto copied = [](char ch) { return is_copied(static_cast<unsigned char>(ch)); };
  // Text that needs no escaping, including empty text, is returned as a plain copy.
  if (std::all_of(text.begin(), text.end(), copied)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    // Bytes are judged singly, so a UTF-8 "é" becomes "%C3%A9". An existing "%" is escaped again:
    // "%20" turns into "%2520".
    if (copied(ch)) {
      out.push_back(ch);
    } else {
      urlspec::percent_encode_byte(static_cast<std::uint8_t>(ch), out);
    }
  }
  return out;
}

}  // namespace zelvar::percent_encoding
