/*
 * Packs a code point and at most one variation selector into 32 bits, takes them apart again, and
 * classifies single characters. selector_bit and unicode_vs_selector hold the same bit layout from
 * both sides, so a change to one must be made in the other. Only text_presentation needs ICU; the
 * rest is plain arithmetic and range tests.
 */
#include "unicode/codepoint.h"

#include <unicode/uchar.h>

#include <cstdio>

namespace zelvar::codepoint {

namespace {
// 21 bits, enough for the highest code point, 0x10FFFF.
constexpr uint32_t code_mask = 0x1FFFFF;

uint32_t selector_bit(variation_selector vs) {
  switch (vs) {
    case variation_selector::vs01: return 1u << 21;
    case variation_selector::vs02: return 1u << 22;
    case variation_selector::vs03: return 1u << 23;
    case variation_selector::vs15: return 1u << 24;
    case variation_selector::vs16: return 1u << 25;
    case variation_selector::none: break;
  }
  return 0;
}
}  // namespace

// The mask keeps stray high bits of c from being read as a selector. For example 0x2764 with vs16
// gives 0x2000000 | 0x2764 = 0x2002764.
unicode_vs make_unicode_vs(unicode c, variation_selector vs) {
  return (static_cast<uint32_t>(c) & code_mask) | selector_bit(vs);
}

// The lowest set bit wins, though make_unicode_vs sets no more than one.
variation_selector unicode_vs_selector(unicode_vs packed) {
  if (packed & (1u << 21)) return variation_selector::vs01;
  if (packed & (1u << 22)) return variation_selector::vs02;
  if (packed & (1u << 23)) return variation_selector::vs03;
  if (packed & (1u << 24)) return variation_selector::vs15;
  if (packed & (1u << 25)) return variation_selector::vs16;
  return variation_selector::none;
}

unicode unicode_vs_codepoint(unicode_vs packed) { return static_cast<unicode>(packed & code_mask); }

std::optional<unicode_vs> text_presentation(unicode_vs packed) {
  unicode c = unicode_vs_codepoint(packed);
  switch (unicode_vs_selector(packed)) {
    // An explicit emoji request is turned into vs15 without asking ICU about the character.
    case variation_selector::vs16: break;
    case variation_selector::none:
      // Without a selector only the default look counts: 0x1F600 is an emoji by default and
      // becomes 0x101F600.
      if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  return make_unicode_vs(c, variation_selector::vs15);
}

variation_selector variation_selector_of(unicode c) {
  switch (c) {
    case 0xFE00: return variation_selector::vs01;
    case 0xFE01: return variation_selector::vs02;
    case 0xFE02: return variation_selector::vs03;
    case 0xFE0E: return variation_selector::vs15;
    case 0xFE0F: return variation_selector::vs16;
    default: return variation_selector::none;
  }
}

bool is_known_variation_selector(unicode c) { return variation_selector_of(c) != variation_selector::none; }
bool is_tag_character(unicode c) { return c >= 0xE0000 && c <= 0xE007F; }
bool is_emoji_modifier(unicode c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

std::optional<int> hex_digit_value(unicode c) {
  // The range test comes first because the subtraction is unsigned and would wrap for smaller
  // characters.
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return std::nullopt;
}

std::optional<int> octal_digit_value(unicode c) {
  if (c >= '0' && c <= '7') return static_cast<int>(c - '0');
  return std::nullopt;
}

std::optional<int> decimal_digit_value(unicode c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  return std::nullopt;
}

std::string to_u_plus(unicode c) {
  // Eight hexadecimal digits, the prefix and the NUL take 11 bytes, so no 32-bit value is cut off.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace zelvar::codepoint
