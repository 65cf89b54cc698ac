#pragma once
// Percent-decoding and -encoding of code point lists: the script engine's
// decodeURI/encodeURI family, data: URL bodies, file names from file URLs, and
// the parameters of a fragment that addresses a place in a PDF file.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unicode/codepoint.h"

namespace zelvar::url {

enum class decode_mode : std::uint8_t {
  // Escapes of reserved characters and "#" stay escaped (decodeURI).
  decode_mode_url = 0,
  // Every escape is decoded (decodeURIComponent, data: URL bodies).
  decode_mode_component = 1,
  // An escaped "/" stays escaped, so that it never splits a file name.
  decode_mode_filename = 2,
};

// Fails on a "%" without two hexadecimal digits and on escapes that do not
// form well-formed UTF-8.
std::optional<codepoint::unicodes> decode(decode_mode mode, const codepoint::unicodes& text);
std::optional<std::string> decode_with_mode(decode_mode mode, const codepoint::unicodes& text);
std::optional<std::string> decode_uri(const codepoint::unicodes& text);
std::optional<std::string> decode_uri_component(const codepoint::unicodes& text);
// The decoded file name, or the text unchanged when decoding fails or would
// give U+0000 or a surrogate.
std::string decode_filename(std::string_view text);

// The text may hold UTF-16 surrogates, which must come in pairs.
std::optional<std::string> encode_uri(const codepoint::unicodes& text);
std::optional<std::string> encode_uri_component(const codepoint::unicodes& text);

// "%XX" gives that byte, a "%" without two hexadecimal digits is itself, any
// other code point below 256 its own byte; a code point of 256 or more fails.
std::optional<std::string> decode_to_bytes(const codepoint::unicodes& text);

// name=value pairs joined by "&", percent-decoded as a whole before splitting;
// a piece without "=" has the empty value.
std::vector<std::pair<std::string, std::string>> fragment_parameters(std::string_view text);

}  // namespace zelvar::url
