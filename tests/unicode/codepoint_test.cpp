/*
 * Checks the helpers for single code points: U+ notation, digit values, character tests, and the
 * packing of a code point with a variation selector into one value. Packing is checked by taking
 * the value apart again. The text presentation test builds on it, since it both takes and returns
 * packed values.
 */
#include "unicode/codepoint.h"

#include <gtest/gtest.h>

namespace cp = zelvar::codepoint;
using cp::variation_selector;

TEST(Codepoint, UPlusNotation) {
  // At least four digits, filled up with zeros, and more when the value needs them.
  EXPECT_EQ(cp::to_u_plus(0xE9), "U+00E9");
  EXPECT_EQ(cp::to_u_plus(0x1F600), "U+1F600");
  EXPECT_EQ(cp::to_u_plus(0), "U+0000");
}

TEST(Codepoint, TextPresentation) {
  struct row { cp::unicode c; variation_selector vs; bool ok; };
  // An emoji with selector 16 or none can be switched to text. Refused are a plain letter, an
  // emoji that already has selector 15, and one with another selector.
  const row rows[] = {
      {0x2764, variation_selector::vs16, true},
      {0x1F600, variation_selector::none, true},
      {0x41, variation_selector::none, false},
      {0x1F600, variation_selector::vs15, false},
      {0x1F600, variation_selector::vs01, false},
  };
  for (const auto& r : rows) {
    auto got = cp::text_presentation(cp::make_unicode_vs(r.c, r.vs));
    // Has to stop the test on a mismatch, since *got below needs a value.
    ASSERT_EQ(got.has_value(), r.ok) << cp::to_u_plus(r.c);
    if (r.ok) {
      EXPECT_EQ(cp::unicode_vs_codepoint(*got), r.c);
      EXPECT_EQ(cp::unicode_vs_selector(*got), variation_selector::vs15);
    }
  }
}

TEST(Codepoint, PackedSelectors) {
  // A bare code point is already a valid packed value, one without a selector.
  EXPECT_EQ(cp::unicode_vs_selector(0x41), variation_selector::none);
  for (auto vs : {variation_selector::vs01, variation_selector::vs02, variation_selector::vs03,
                  variation_selector::vs15, variation_selector::vs16}) {
    // The largest code point has the highest bits in use, so a selector stored too low would
    // damage it.
    auto packed = cp::make_unicode_vs(0x10FFFF, vs);
    EXPECT_EQ(cp::unicode_vs_selector(packed), vs);
    EXPECT_EQ(cp::unicode_vs_codepoint(packed), 0x10FFFFu);
  }
  // 0xFE05 is a variation selector in Unicode, but not one of the five handled here, so it maps to
  // none.
  EXPECT_EQ(cp::variation_selector_of(0xFE05), variation_selector::none);
  EXPECT_EQ(cp::variation_selector_of(0xFE0F), variation_selector::vs16);
  EXPECT_TRUE(cp::is_known_variation_selector(0xFE0E));
  EXPECT_FALSE(cp::is_known_variation_selector(0xFE03));
}

TEST(Codepoint, DigitsAndTests) {
  // G and g are the first letters past the hexadecimal digits in either case, as 8 is the first
  // digit past the octal ones.
  EXPECT_FALSE(cp::hex_digit_value('G'));
  EXPECT_FALSE(cp::hex_digit_value('g'));
  EXPECT_EQ(cp::hex_digit_value('f'), 15);
  EXPECT_EQ(cp::hex_digit_value('A'), 10);
  EXPECT_EQ(cp::octal_digit_value('7'), 7);
  EXPECT_FALSE(cp::octal_digit_value('8'));
  EXPECT_EQ(cp::decimal_digit_value('9'), 9);
  EXPECT_FALSE(cp::decimal_digit_value(0x660));  // Arabic-Indic zero is not an ASCII digit
  // Form feed does not count as white space here, though its neighbour, carriage return, does.
  EXPECT_FALSE(cp::is_white_space(0x0C));
  EXPECT_TRUE(cp::is_white_space(0x0D));
  EXPECT_TRUE(cp::is_invalid_char(0));
  EXPECT_TRUE(cp::is_invalid_char(0xDC00));
  EXPECT_TRUE(cp::is_valid_char(0x110000));
  EXPECT_EQ(cp::solidus, U'/');
  EXPECT_EQ(cp::percent_sign, U'%');
  EXPECT_EQ(cp::zero_width_joiner, 0x200Du);
  EXPECT_EQ(cp::latin_capital_letter_b, U'B');
}
