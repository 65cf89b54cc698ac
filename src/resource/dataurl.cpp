/*
 * Splits a data URL at its first comma into a media type and a body, then decodes the body as
 * Base64 or as percent-escaped bytes, depending on how the media type ends. The Base64 decoder
 * works on groups of four characters and appends to the caller's string.
 */
#include "resource/dataurl.h"

#include <optional>

#include "resource/url.h"
#include "resource/url_utf8.h"

namespace zelvar::dataurl {

namespace {

// '=' has no value here; the decoder relies on that to notice padding.
std::optional<unsigned> base64_value(char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned>(ch - 'A');
  if (ch >= 'a' && ch <= 'z') return static_cast<unsigned>(ch - 'a' + 26);
  if (ch >= '0' && ch <= '9') return static_cast<unsigned>(ch - '0' + 52);
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  return std::nullopt;
}

bool is_base64_space(char ch) {
  return ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r' || ch == ' ';
}

}  // namespace

// Appends to `out`, which keeps the bytes decoded so far on failure. "TWE=" has the values 19, 22
// and 4: 19 << 2 | 22 >> 4 is 77 ('M'), the next byte is 97 ('a'), and '=' ends the group after
// two bytes.
bool base64_decode(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  char group[4];
  std::size_t count = 0;
  for (char ch : text) {
    // Skipped before counting, so white space may fall inside a group.
    if (is_base64_space(ch)) continue;
    group[count++] = ch;
    if (count < 4) continue;
    count = 0;
    const auto a = base64_value(group[0]);
    const auto b = base64_value(group[1]);
    if (!a || !b) return false;
    out.push_back(static_cast<char>((*a << 2 | *b >> 4) & 0xFF));
    const auto c = base64_value(group[2]);
    if (!c) {
      // Only "==" may end a group after two characters.
      if (group[2] != '=' || group[3] != '=') return false;
      continue;
    }
    // The mask drops the high bits of `b`, which already went into the byte before.
    out.push_back(static_cast<char>((*b << 4 | *c >> 2) & 0xFF));
    const auto d = base64_value(group[3]);
    if (!d) {
      if (group[3] != '=') return false;
      continue;
    }
    out.push_back(static_cast<char>((*c << 6 | *d) & 0xFF));
  }
  // One to three left-over characters make the text invalid; empty text is valid.
  return count == 0;
}

result<dataurl> parse_data_url(std::string_view text) {
  constexpr std::string_view prefix = "data:";
  const std::size_t comma = text.find(',');
  if (text.substr(0, prefix.size()) != prefix || comma == std::string_view::npos) {
    return make_error("Invalid data URL");
  }
  std::string_view mime_type = text.substr(prefix.size(), comma - prefix.size());
  const std::string_view body = text.substr(comma + 1);
  constexpr std::string_view base64_suffix = ";base64";
  dataurl result_value;
  // The size test comes first because the subtraction would wrap around for a shorter media type.
  if (mime_type.size() >= base64_suffix.size() &&
      mime_type.substr(mime_type.size() - base64_suffix.size()) == base64_suffix) {
    mime_type.remove_suffix(base64_suffix.size());
    // Declared outside the inner block because `encoded` may view it until decoding is done.
    std::string unescaped;
    std::string_view encoded = body;
    // Escapes must go before decoding, since '%' is no Base64 character: "%3D" stands for '='.
    if (body.find('%') != std::string_view::npos) {
      auto decoded = url::decode_with_mode(url::decode_mode::decode_mode_component, url_utf8::to_code_points(body));
      if (!decoded) return make_error("Invalid escaping in data URL");
      unescaped = std::move(*decoded);
      encoded = unescaped;
    }
    if (!base64_decode(encoded, result_value.data)) return make_error("Invalid Base64 data in data URL");
  } else {
    auto bytes = url::decode_to_bytes(url_utf8::to_code_points(body));
    if (!bytes) return make_error("Invalid character in data URL");
    result_value.data = std::move(*bytes);
  }
  // Stays empty when nothing precedes the comma; no default type is filled in.
  result_value.mime_type = std::string(mime_type);
  return result_value;
}

}  // namespace zelvar::dataurl
