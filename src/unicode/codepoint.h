/*
 * Characters travel as char32_t, and a character with its requested style as one unicode_vs
 * integer. variation_selector_of turns a selector character into the enum, make_unicode_vs joins
 * that to a base character, and unicode_vs_selector and unicode_vs_codepoint split the result.
 * unicode_vs is only an alias of uint32_t, so the compiler does not tell a packed value from a
 * bare number. The digit functions return an empty optional for a non-digit, which keeps it apart
 * from the digit zero.
 */
#pragma once
// The code point type of all text handling, its named constants, the packed
// form that carries a variation selector, digit values and small tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvar::codepoint {

using unicode = char32_t;
using unicodes = std::vector<unicode>;

// The values are the selectors' own numbers, not bit positions: vs15 is 15 here but sits at bit 24
// of a unicode_vs. Selectors 4 to 14 have no enumerator.
enum class variation_selector : uint8_t { none = 0, vs01 = 1, vs02 = 2, vs03 = 3, vs15 = 15, vs16 = 16 };

// Bits 0-20 the code point, bits 21-25 at most one selector.
using unicode_vs = uint32_t;

// Bits of c above bit 20 are dropped. With vs15, 0x2764 becomes 0x1002764; with none the result
// equals the code point.
unicode_vs make_unicode_vs(unicode c, variation_selector vs);
// Gives none when bits 21 to 25 are all clear, so a bare code point is also a valid packed value.
variation_selector unicode_vs_selector(unicode_vs packed);
// Drops the selector: 0x1002764 gives back 0x2764.
unicode unicode_vs_codepoint(unicode_vs packed);
// The text-style (vs15) variant of a character that would show as an emoji;
// nothing when the value already asks for another variant or is no emoji.
std::optional<unicode_vs> text_presentation(unicode_vs packed);

// Expects the selector character itself, such as 0xFE0F for vs16, not a packed value. All
// characters without an enumerator give none.
variation_selector variation_selector_of(unicode c);
// Also false for U+FE03 to U+FE0D, which are variation selectors in Unicode but cannot be packed
// here.
bool is_known_variation_selector(unicode c);
// Both ends count, and unassigned positions inside the range are not filtered out.
bool is_tag_character(unicode c);
// The five skin tone modifiers, U+1F3FB to U+1F3FF.
bool is_emoji_modifier(unicode c);

// Upper and lower case are equal: 'C' and 'c' both give 12. Test whether there is a value, not
// whether it is nonzero, since '0' gives 0.
std::optional<int> hex_digit_value(unicode c);
// '8' and '9' give nothing, so a scan for an octal number stops before them.
std::optional<int> octal_digit_value(unicode c);
// ASCII digits only: the fullwidth digit U+FF11 gives nothing.
std::optional<int> decimal_digit_value(unicode c);

// Accented and non-Latin letters are not included.
inline bool is_ascii_letter(unicode c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Tab, line feed, carriage return and space; form feed and U+000B are not.
inline bool is_white_space(unicode c) { return c == 0x9 || c == 0xA || c == 0xD || c == 0x20; }
// These values are halves of UTF-16 pairs and never characters by themselves; well-formed UTF-8
// cannot hold them.
inline bool is_surrogate(unicode c) { return c >= 0xD800 && c <= 0xDFFF; }
// U+0000 is refused along with the surrogates.
inline bool is_valid_char(unicode c) { return c != 0 && !is_surrogate(c); }
// The exact complement of is_valid_char, so one of the two is true for every value.
inline bool is_invalid_char(unicode c) { return !is_valid_char(c); }
// Same as is_valid_char: no upper bound is tested.
inline bool is_valid_code_point(unicode c) { return is_valid_char(c); }

// "U+" and at least four upper-case hexadecimal digits.
std::string to_u_plus(unicode c);

// Changes the type only. Surrogates and values above 0x10FFFF pass through, so a caller that needs
// a check must make it separately.
inline unicode from_int(uint32_t i) { return static_cast<unicode>(i); }
// Used where an interface takes bare integers, as get_grapheme_break_class does.
inline uint32_t to_int(unicode c) { return static_cast<uint32_t>(c); }

// Being inline constexpr, these constants have one definition across all files that include them
// and can serve as case labels.
inline constexpr unicode character_tabulation = 0x0009;
inline constexpr unicode line_feed = 0x000A;
inline constexpr unicode line_tabulation = 0x000B;
inline constexpr unicode form_feed = 0x000C;
inline constexpr unicode carriage_return = 0x000D;
inline constexpr unicode space = 0x0020;
inline constexpr unicode exclamation_mark = 0x0021;
inline constexpr unicode quotation_mark = 0x0022;
inline constexpr unicode number_sign = 0x0023;
inline constexpr unicode dollar_sign = 0x0024;
inline constexpr unicode percent_sign = 0x0025;
inline constexpr unicode ampersand = 0x0026;
inline constexpr unicode apostrophe = 0x0027;
inline constexpr unicode left_parenthesis = 0x0028;
inline constexpr unicode right_parenthesis = 0x0029;
inline constexpr unicode asterisk = 0x002A;
inline constexpr unicode plus_sign = 0x002B;
inline constexpr unicode comma = 0x002C;
inline constexpr unicode hyphen_minus = 0x002D;
inline constexpr unicode full_stop = 0x002E;
inline constexpr unicode solidus = 0x002F;
// The ten digits are consecutive, which lets the digit functions subtract '0' to get the value.
inline constexpr unicode digit_zero = 0x0030;
inline constexpr unicode digit_one = 0x0031;
inline constexpr unicode digit_two = 0x0032;
inline constexpr unicode digit_three = 0x0033;
inline constexpr unicode digit_four = 0x0034;
inline constexpr unicode digit_five = 0x0035;
inline constexpr unicode digit_six = 0x0036;
inline constexpr unicode digit_seven = 0x0037;
inline constexpr unicode digit_eight = 0x0038;
inline constexpr unicode digit_nine = 0x0039;
inline constexpr unicode colon = 0x003A;
inline constexpr unicode semicolon = 0x003B;
inline constexpr unicode less_than_sign = 0x003C;
inline constexpr unicode equals_sign = 0x003D;
inline constexpr unicode greater_than_sign = 0x003E;
inline constexpr unicode question_mark = 0x003F;
inline constexpr unicode commercial_at = 0x0040;
// Capitals and small letters each form an unbroken run, the small letter 0x20 above its capital:
// 0x41 and 0x61.
inline constexpr unicode latin_capital_letter_a = 0x0041;
inline constexpr unicode latin_capital_letter_b = 0x0042;
inline constexpr unicode latin_capital_letter_c = 0x0043;
inline constexpr unicode latin_capital_letter_d = 0x0044;
inline constexpr unicode latin_capital_letter_e = 0x0045;
inline constexpr unicode latin_capital_letter_f = 0x0046;
inline constexpr unicode latin_capital_letter_g = 0x0047;
inline constexpr unicode latin_capital_letter_h = 0x0048;
inline constexpr unicode latin_capital_letter_i = 0x0049;
inline constexpr unicode latin_capital_letter_j = 0x004A;
inline constexpr unicode latin_capital_letter_k = 0x004B;
inline constexpr unicode latin_capital_letter_l = 0x004C;
inline constexpr unicode latin_capital_letter_m = 0x004D;
inline constexpr unicode latin_capital_letter_n = 0x004E;
inline constexpr unicode latin_capital_letter_o = 0x004F;
inline constexpr unicode latin_capital_letter_p = 0x0050;
inline constexpr unicode latin_capital_letter_q = 0x0051;
inline constexpr unicode latin_capital_letter_r = 0x0052;
inline constexpr unicode latin_capital_letter_s = 0x0053;
inline constexpr unicode latin_capital_letter_t = 0x0054;
inline constexpr unicode latin_capital_letter_u = 0x0055;
inline constexpr unicode latin_capital_letter_v = 0x0056;
inline constexpr unicode latin_capital_letter_w = 0x0057;
inline constexpr unicode latin_capital_letter_x = 0x0058;
inline constexpr unicode latin_capital_letter_y = 0x0059;
inline constexpr unicode latin_capital_letter_z = 0x005A;
inline constexpr unicode left_square_bracket = 0x005B;
inline constexpr unicode reverse_solidus = 0x005C;
inline constexpr unicode right_square_bracket = 0x005D;
inline constexpr unicode circumflex_accent = 0x005E;
inline constexpr unicode low_line = 0x005F;
inline constexpr unicode grave_accent = 0x0060;
inline constexpr unicode latin_small_letter_a = 0x0061;
inline constexpr unicode latin_small_letter_b = 0x0062;
inline constexpr unicode latin_small_letter_c = 0x0063;
inline constexpr unicode latin_small_letter_d = 0x0064;
inline constexpr unicode latin_small_letter_e = 0x0065;
inline constexpr unicode latin_small_letter_f = 0x0066;
inline constexpr unicode latin_small_letter_g = 0x0067;
inline constexpr unicode latin_small_letter_h = 0x0068;
inline constexpr unicode latin_small_letter_i = 0x0069;
inline constexpr unicode latin_small_letter_j = 0x006A;
inline constexpr unicode latin_small_letter_k = 0x006B;
inline constexpr unicode latin_small_letter_l = 0x006C;
inline constexpr unicode latin_small_letter_m = 0x006D;
inline constexpr unicode latin_small_letter_n = 0x006E;
inline constexpr unicode latin_small_letter_o = 0x006F;
inline constexpr unicode latin_small_letter_p = 0x0070;
inline constexpr unicode latin_small_letter_q = 0x0071;
inline constexpr unicode latin_small_letter_r = 0x0072;
inline constexpr unicode latin_small_letter_s = 0x0073;
inline constexpr unicode latin_small_letter_t = 0x0074;
inline constexpr unicode latin_small_letter_u = 0x0075;
inline constexpr unicode latin_small_letter_v = 0x0076;
inline constexpr unicode latin_small_letter_w = 0x0077;
inline constexpr unicode latin_small_letter_x = 0x0078;
inline constexpr unicode latin_small_letter_y = 0x0079;
inline constexpr unicode latin_small_letter_z = 0x007A;
inline constexpr unicode left_curly_bracket = 0x007B;
inline constexpr unicode vertical_line = 0x007C;
inline constexpr unicode right_curly_bracket = 0x007D;
inline constexpr unicode tilde = 0x007E;
// The constants from here on lie outside ASCII, and is_white_space is false for all of them, the
// no-break space included.
inline constexpr unicode no_break_space = 0x00A0;
inline constexpr unicode zero_width_space = 0x200B;
// The two joiners get the extending grapheme class and stay with the character before them, unlike
// U+200B, which is classed as a control.
inline constexpr unicode zero_width_non_joiner = 0x200C;
inline constexpr unicode zero_width_joiner = 0x200D;
// The same code point serves as the byte order mark at the start of a text.
inline constexpr unicode zero_width_no_break_space = 0xFEFF;

}  // namespace zelvar::codepoint
