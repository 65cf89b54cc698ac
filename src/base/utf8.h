#pragma once
// How bytes become text and text becomes code points. Two repair policies
// live side by side: the sanitiser, which raw input passes through, turns
// each broken piece into one U+FFFD; the decoders turn each stray byte into
// one U+FFFD.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "unicode/codepoint.h"

namespace zelvar::utf8 {

using codepoint::unicode;
using codepoint::unicodes;

enum class encoding_error : uint8_t { unexpected_eof = 0, invalid_sequence = 1 };

inline constexpr unicode replacement_character = 0xFFFD;

// The input repaired to well-formed UTF-8, or nothing when it already is, so
// that the common case costs no copy.
std::optional<std::string> sanitize(std::string_view input);
// The bytes as text after sanitising; a zero byte ends the text.
std::string sanitize_bytes(const bytes::bytes& b);

bool is_valid(std::string_view text);

// One well-formed sequence at the start of s: its code point and length, or
// nothing when s does not start with one.
struct decoded {
  unicode c;
  size_t length;
};
std::optional<decoded> decode_one(std::string_view s);

// The code points; every byte outside a well-formed sequence gives U+FFFD.
unicodes string_to_list(std::string_view text);
// The same, followed by rest.
unicodes decode_to_list(std::string_view buffer, unicodes rest);
// The code points written to `out`, which has room for buffer.size() of
// them (never more are written); how many there are.
size_t decode_into(std::string_view buffer, unicode* out);

// Fails for 0 and surrogates; a code point above U+10FFFF is a broken
// invariant, for these and the other text-producing operations below.
result<std::string> from_code_points(std::span<const unicode> cps);
std::string from_code_points_replacing(std::span<const unicode> cps);
// The one-character text, or U+FFFD for 0 and surrogates.
std::string char_or_replacement(unicode c);
// Replaces nothing: its callers pass only valid code points.
std::string code_points_to_string(std::span<const unicode> cps);
std::string char_to_string(unicode c);

// The UTF-8 layout of one value without any range check: a surrogate gives
// three bytes, a value above U+10FFFF four bytes from its low 21 bits.
std::vector<uint8_t> encode_char(unicode c);
std::vector<uint8_t> encode_code_points(std::span<const unicode> cps);
// Appends the encode_char bytes to out.
void append_encoded(std::string& out, unicode c);

std::string bom_string();

}  // namespace zelvar::utf8
