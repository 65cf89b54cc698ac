/*
 * Turns raw numbers from a font's OS/2 table into checked values. The two class functions map a
 * number to a weight or a width and give none outside the accepted range. The Unicode-range part
 * treats the four 32-bit words as one row of bits numbered from 0. ranges_of_bits collects the
 * numbers of the set bits, and range_name turns such a number into text through a table indexed by
 * it.
 */
#include "fonts/truetype.h"

namespace zelvar::truetype {

std::optional<truetype_weight> weight_class(int number) {
  if (number < 1 || number > 1000) return std::nullopt;
  return number;
}

std::optional<truetype_width> width_class(int number) {
  if (number < 1 || number > 9) return std::nullopt;
  // The cast relies on the check above: the enumerators run from 1 to 9 without a gap, so any
  // number that gets here is a named width.
  return static_cast<truetype_width>(number);
}

}  // namespace zelvar::truetype

namespace zelvar::truetype::unicode_range {

namespace {
// The position in this list is the bit number, so "basic_latin" is 0 and "domino_tiles" is 122.
// Inserting, removing or reordering an entry renames the bits after it, and a list that is too
// short still compiles, with empty names at its end.
constexpr std::string_view names[range_count] = {
    "basic_latin", "latin1_supplement", "latin_extended_a", "latin_extended_b", "ipa_extensions",
    "spacing_modifier_letters", "combining_diacritical_marks", "greek_and_coptic", "coptic", "cyrillic", "armenian",
    "hebrew", "vai", "arabic", "nko", "devanagari", "bengali", "gurmurkhi", "gujarati", "oriya", "tamil", "telugu",
    "kannada", "malayalam", "thai", "lao", "georgian", "balinese", "hangul_jamo", "latin_extended_additional",
    "greek_extended", "general_punctuation", "superscripts_and_subscripts", "currency_symbols",
    "combining_diacritical_marks_for_symbols", "letterlike_forms", "number_forms", "arrows", "mathematical_operators",
    "miscellaneous_technical", "control_pictures", "optical_character_recognition", "enclosed_alphanumerics",
    "box_drawing", "block_elements", "geometric_shapes", "miscellaneous_symbols", "dingbats",
    "cjk_symbols_and_punctuation", "hiragana", "katakana", "bopomofo", "hangul_compatibility_jamo", "phags_pa",
    "enclosed_cjk_letters_and_months", "cjk_compatibility", "hangul_syllables", "non_plane_0", "phoenician",
    "cjk_unified_ideographs", "private_use_area", "cjk_compatibility_ideographs", "alphabetic_presentation_forms",
    "arabic_presentation_forms_a", "combining_half_marks", "cjk_compatibility_forms", "small_form_variants",
    "arabic_presentation_forms_b", "halfwidth_and_fullwidth_forms", "specials", "tibetan", "syriac", "thaana",
    "sinhala", "myanmar", "ethiopic", "cherokee", "unified_canadian_aboriginal_syllabics", "ogham", "runic", "khmer",
    "mongolian", "braille_patterns", "yi", "tagalog", "old_italic", "gothic", "deseret", "musical_symbols",
    "mathematical_alphanumeric_symbols", "private_use", "variation_selectors", "tags", "limbu", "tai_le",
    "new_tai_lue", "buginese", "glagolitic", "tifinagh", "yijing_hexagram_symbols", "syloti_nagri", "linear_b",
    "ancient_greek_numbers", "ugaritic", "old_persian", "shavian", "osmanya", "cypriot_syllabary", "kharoshthi",
    "tai_xuan_jing_symbols", "cuneiform", "counting_rod_numerals", "sundanese", "lepcha", "ol_chiki", "saurashtra",
    "kayah_li", "rejang", "cham", "ancient_symbols", "phaistos_disc", "carian", "domino_tiles"};
}  // namespace

// The type can hold values up to 255, so 123 to 255 are caught here and give an empty name instead
// of a read past the table.
std::string_view range_name(truetype_unicode_range r) { return r < range_count ? names[r] : std::string_view(); }

std::vector<truetype_unicode_range> ranges_of_bits(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4) {
  const uint32_t words[4] = {word1, word2, word3, word4};
  std::vector<truetype_unicode_range> out;
  for (size_t bit = 0; bit < range_count; ++bit) {
    // These numbers keep their entries in the name table, since dropping them there would shift
    // the later names.
    if (bit == 8 || bit == 12 || bit == 14 || bit == 27 || bit == 53 || bit == 58) continue;
    // Bit 57, for example, is in words[1] at position 25. The shift binds tighter than the &, so
    // the bit is moved down first and then masked.
    if (words[bit / 32] >> (bit % 32) & 1) out.push_back(static_cast<truetype_unicode_range>(bit));
  }
  return out;
}

}  // namespace zelvar::truetype::unicode_range
