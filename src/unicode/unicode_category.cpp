/*
 * Turns the property numbers into enumerators and tests them by range comparison, so the order of
 * the enumerators carries meaning and must not change.
 */
#include "unicode/unicode_category.h"

#include "unicode/unicode_props.h"

namespace zelvar::unicode_category {

general_category char_category(codepoint::unicode c) {
  return static_cast<general_category>(unicode_props::general_category(c));
}

bool is_punctuation(codepoint::unicode c) {
  auto g = char_category(c);
  return g >= general_category::category_pc && g <= general_category::category_po;
}

bool is_alphanumeric_category(general_category g) { return g <= general_category::category_no; }
bool is_alphanumeric(codepoint::unicode c) { return is_alphanumeric_category(char_category(c)); }

bool is_word_char(codepoint::unicode c) {
  // Letters and marks are 1 to 8: U+0301 (Mn, 6) passes, a digit (Nd, 9) does not.
  return char_category(c) <= general_category::category_me || c == 0x200C || c == 0x200D;
}

}  // namespace zelvar::unicode_category
