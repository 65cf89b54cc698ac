/*
 * Converts between percent-escaped text and characters, working on lists of code points so that
 * one code handles script strings and URL text alike. decode is the strict core: it turns escapes
 * into code points, and the wrappers differ just in the mode they pass and in how they treat
 * failure, either an empty optional or, for file names, the original text. encode is the reverse
 * for both encode_uri functions and joins surrogate pairs first. decode_to_bytes and
 * fragment_parameters stand apart: the first does not read its bytes as UTF-8, the second uses the
 * lenient urlspec::percent_decode.
 */
#include "resource/url.h"

#include <algorithm>

#include "resource/url_utf8.h"
#include "resource/urlspec.h"

namespace zelvar::url {

namespace cp = codepoint;
using cp::unicode;
using cp::unicodes;

namespace {

bool is_reserved(unicode c) {
  return c == ';' || c == '/' || c == '?' || c == ':' || c == '@' || c == '&' || c == '=' || c == '+' ||
         c == '$' || c == ',';
}

bool is_unreserved_mark(unicode c) {
  return c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
         c == ')';
}

// The byte of "%XX" at position i, when it is there.
std::optional<unsigned> escaped_byte(const unicodes& text, std::size_t i) {
  // The escape needs two more code points after the "%", so "%4" at the end gives nothing.
  if (i + 2 >= text.size() || text[i] != cp::percent_sign) return std::nullopt;
  const auto hi = cp::hex_digit_value(text[i + 1]);
  const auto lo = cp::hex_digit_value(text[i + 2]);
  if (!hi || !lo) return std::nullopt;
  return static_cast<unsigned>(*hi * 16 + *lo);
}

std::string to_utf8(const unicodes& text) {
  std::string out;
  out.reserve(text.size());
  for (unicode c : text) url_utf8::append(out, c);
  return out;
}

std::optional<std::string> encode(const unicodes& text, bool keep_reserved) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unicode c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      // The pair D83D DE00 gives 3D * 400 + 200 + 10000 = 1F600 in hexadecimal. The extra step of
      // i skips the low half, which the next branch would otherwise refuse as unpaired.
      c = (c - 0xD800) * 0x400 + (text[i + 1] - 0xDC00) + 0x10000;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    const bool copied = cp::is_ascii_letter(c) || cp::decimal_digit_value(c) || is_unreserved_mark(c) ||
                        (keep_reserved && (is_reserved(c) || c == cp::number_sign));
    if (copied) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    std::string bytes;
    url_utf8::append(bytes, c);
    for (char b : bytes) urlspec::percent_encode_byte(static_cast<std::uint8_t>(b), out);
  }
  return out;
}

}  // namespace

std::optional<unicodes> decode(decode_mode mode, const unicodes& text) {
  unicodes out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != cp::percent_sign) {
      out.push_back(text[i++]);
      continue;
    }
    const auto b = escaped_byte(text, i);
    if (!b) return std::nullopt;
    if (*b < 0x80) {
      // A kept escape is copied as its three code points, in the spelling it had: "%2f" stays
      // "%2f" and a later decoding can still tell it from a plain "/".
      const bool keep = (mode == decode_mode::decode_mode_url && (is_reserved(*b) || *b == cp::number_sign)) ||
                        (mode == decode_mode::decode_mode_filename && *b == cp::solidus);
      if (keep) {
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                   text.begin() + static_cast<std::ptrdiff_t>(i + 3));
      } else {
        out.push_back(*b);
      }
      i += 3;
      continue;
    }
    std::size_t length = 0;
    unicode minimum = 0;
    // C0 and C1 could only start overlong forms and F5 upwards only values beyond U+10FFFF, so
    // they are refused with the stray continuation bytes.
    if (*b >= 0xC2 && *b <= 0xDF) {
      length = 2;
      minimum = 0x80;
    } else if (*b >= 0xE0 && *b <= 0xEF) {
      length = 3;
      minimum = 0x800;
    } else if (*b >= 0xF0 && *b <= 0xF4) {
      length = 4;
      minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    // The mask drops the length bits of the first byte. For "%E2%82%AC" it is 0x0F, leaving 2; the
    // two continuation bytes make that 0x82 and then 0x20AC.
    unicode value = *b & (0xFF >> (length + 1));
    i += 3;
    for (std::size_t k = 1; k < length; ++k) {
      const auto continuation = escaped_byte(text, i);
      if (!continuation || *continuation < 0x80 || *continuation > 0xBF) return std::nullopt;
      value = (value << 6) | (*continuation & 0x3F);
      i += 3;
    }
    // The minimum refuses overlong spellings such as "%E0%80%80", which would be U+0000 in three
    // bytes.
    if (value < minimum || cp::is_surrogate(value) || value > 0x10FFFF) return std::nullopt;
    out.push_back(value);
  }
  return out;
}

std::optional<std::string> decode_with_mode(decode_mode mode, const unicodes& text) {
  auto decoded = decode(mode, text);
  if (!decoded) return std::nullopt;
  return to_utf8(*decoded);
}

std::optional<std::string> decode_uri(const unicodes& text) {
  return decode_with_mode(decode_mode::decode_mode_url, text);
}

std::optional<std::string> decode_uri_component(const unicodes& text) {
  return decode_with_mode(decode_mode::decode_mode_component, text);
}

std::string decode_filename(std::string_view text) {
  auto decoded = decode(decode_mode::decode_mode_filename, url_utf8::to_code_points(text));
  if (!decoded || !std::all_of(decoded->begin(), decoded->end(), cp::is_valid_code_point)) {
    return std::string(text);
  }
  return to_utf8(*decoded);
}

std::optional<std::string> encode_uri(const unicodes& text) { return encode(text, true); }

std::optional<std::string> encode_uri_component(const unicodes& text) { return encode(text, false); }

std::optional<std::string> decode_to_bytes(const unicodes& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const auto b = escaped_byte(text, i)) {
      out.push_back(static_cast<char>(*b));
      i += 3;
      continue;
    }
    if (text[i] > 0xFF) return std::nullopt;
    out.push_back(static_cast<char>(text[i]));
    ++i;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> fragment_parameters(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Decoding comes before the split, so "%26" separates pairs just as "&" does. The pieces are
  // views into decoded and are copied into the pairs before it goes away.
  const auto decoded = urlspec::percent_decode(text);
  if (!decoded) return pairs;
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(std::string(piece), std::string());
    } else {
      pairs.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

}  // namespace zelvar::url
