#pragma once
// Counter values as the text of list markers and counter(): positional
// digits, bijective alphabets, roman numerals, the Chinese and Japanese
// systems and fixed bullets. Every operation is a pure function that takes
// any 64-bit value: values outside a style's range get the decimal text.
//
// Counter text is bounded: no style here writes more than
// counter_text_limit code points. Roman numerals, which grow by one "m" per
// thousand, switch to the decimal text before they would pass it, and the
// Chinese and Japanese systems, which name groups up to 10^12 only, take the
// decimal text from 10^16. Other counter styles built on these keep the same
// limit and fall back the same way.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "unicode/codepoint.h"

namespace zelvar::css::list_styles {

using codepoint::unicode;
using codepoint::unicodes;

// The most code points any counter text may have; a text that would be
// longer is written in decimal instead (at most 20 code points).
inline constexpr std::size_t counter_text_limit = 1000;

enum class list_style_numeric : std::uint8_t {
  arabic_indic,
  binary,
  cjk_decimal,
  decimal,
  decimal_leading_zero,
  octal,
  persian,
  lower_hexadecimal,
  upper_hexadecimal,
};

enum class list_style_alphabetic : std::uint8_t {
  lower_alpha,
  upper_alpha,
  lower_greek,
  upper_greek,
  lower_norwegian,
  upper_norwegian,
  lower_russian,
  upper_russian,
  lower_ukrainian,
  upper_ukrainian,
  lower_belarusian,
  upper_belarusian,
  lower_bulgarian,
  upper_bulgarian,
  lower_serbian,
  upper_serbian,
};

enum class list_style_algorithmic : std::uint8_t {
  lower_roman,
  upper_roman,
  japanese_informal,
  japanese_formal,
  simp_chinese_informal,
  simp_chinese_formal,
  trad_chinese_informal,
  trad_chinese_formal,
};

enum class list_style_glyph : std::uint8_t { box, check, circle, diamond, disc, hyphen, square };

// Which zero and one rules the Chinese and Japanese systems follow.
enum class cjk_style : std::uint8_t { japanese_style, chinese_style };

// One item of a Chinese or Japanese number under construction.
struct cjk_digit {
  char digit;  // '0' to '9'
  friend bool operator==(const cjk_digit&, const cjk_digit&) = default;
  friend auto operator<=>(const cjk_digit&, const cjk_digit&) = default;
};
// After a four-digit group: 2 ten thousands, 3 hundred millions, 4 10^12.
struct cjk_group_marker {
  int power;
  friend bool operator==(const cjk_group_marker&, const cjk_group_marker&) = default;
  friend auto operator<=>(const cjk_group_marker&, const cjk_group_marker&) = default;
};
// After a digit inside a group: 2 tens, 3 hundreds, 4 thousands.
struct cjk_digit_marker {
  int power;
  friend bool operator==(const cjk_digit_marker&, const cjk_digit_marker&) = default;
  friend auto operator<=>(const cjk_digit_marker&, const cjk_digit_marker&) = default;
};
using cjk_item = std::variant<cjk_digit, cjk_group_marker, cjk_digit_marker>;

// The value as "%ld" writes it.
unicodes decimal_fallback(std::int64_t value);

unicodes format_numeric(list_style_numeric style, std::int64_t value);

// The style's symbols in order; never empty.
std::span<const unicode> alphabet(list_style_alphabetic style);
// Bijective base N over the symbols; values below 1, and any value when
// fewer than two symbols are given, take the decimal text.
unicodes format_alphabetic(std::span<const unicode> symbols, std::int64_t value);
unicodes format_alphabetic_style(list_style_alphabetic style, std::int64_t value);

unicodes format_algorithmic(list_style_algorithmic style, std::int64_t value);
// Lower-case roman numerals; the decimal text below 1 and beyond the limit.
std::string roman(std::int64_t value);
unicodes format_cjk(const std::array<unicode, 3>& group_markers, const std::array<unicode, 3>& digit_markers,
                    const std::array<unicode, 10>& digits, cjk_style style, std::int64_t value);

unicode glyph_char(list_style_glyph style);

std::string_view algorithmic_suffix(list_style_algorithmic style);
std::string_view alphabetic_suffix(list_style_alphabetic style);

}  // namespace zelvar::css::list_styles
