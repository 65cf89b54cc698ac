/*
 * Answers property queries by asking ICU and translating its enumerators into fixed numbers that
 * the typed modules cast directly, so a changed number here needs the same change there. Values
 * outside the code space and surrogates are turned away before ICU sees them. Scripts go through a
 * table built on first use, the other enumerated properties through switches. Case mappings handle
 * ASCII by arithmetic and send the rest through one shared template.
 */
#include "unicode/unicode_props.h"

#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/stringoptions.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <cstring>

#include "unicode/script.h"

namespace zelvar::unicode_props {

namespace {

enum class mapping { upper, lower, title };

constexpr uint8_t unknown_script = 162;

// Must run before a cast to ICU's signed UChar32, where 0xFFFFFFFF would turn negative. It also
// lets full_mapping encode without further checks.
bool outside_data(uint32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF); }

// The full mapping of one code point, from the character data alone: the
// root locale keeps language rules out, and a string of one character keeps
// context rules (final sigma) out.
template <size_t N>
std::array<uint32_t, N> full_mapping(uint32_t c, mapping kind) {
  // All slots start at 0, so each early return reads as "no mapping"; a failed ICU call therefore
  // leaves the character unchanged.
  std::array<uint32_t, N> slots{};
  if (outside_data(c)) return slots;
  // Room for a surrogate pair, the longest UTF-16 form of one code point.
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  UChar dest[16];
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = 0;
  switch (kind) {
    case mapping::upper: len = u_strToUpper(dest, 16, src, src_len, "", &status); break;
    case mapping::lower: len = u_strToLower(dest, 16, src, src_len, "", &status); break;
    case mapping::title:
      // The one character is the start of its word: no word breaking, and
      // no adjustment that would move the title-casing past it.
      len = icu::CaseMap::toTitle("", U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr,
                                  src, src_len, dest, 16, nullptr, status);
      break;
  }
  // A result of exactly 16 units only draws ICU's missing-terminator warning, which is no failure;
  // the code below goes by len and needs no terminator.
  if (U_FAILURE(status) || len > 16) return slots;
  // An unchanged result counts as no mapping. The second unit matters for pairs: U+10400 is D801
  // DC00 and its lower case U+10428 is D801 DC28, so the first units alone would look equal.
  if (len == src_len && dest[0] == src[0] && (len == 1 || dest[1] == src[1])) return slots;
  int32_t i = 0;
  size_t n = 0;
  // Decodes whole code points, at most N of them. U+FB03 upper-cases to 0x46, 0x46, 0x49 and fills
  // three slots, leaving no 0 at the end, so readers must also stop at the array's size.
  while (i < len && n < N) {
    UChar32 mapped;
    U16_NEXT(dest, i, len, mapped);
    slots[n++] = static_cast<uint32_t>(mapped);
  }
  return slots;
}

// Our script numbers by ICU's script code; built once from the code names,
// so a script ICU knows and our list lacks (a later Unicode version's) is
// Unknown.
struct script_table {
  std::array<uint8_t, USCRIPT_CODE_LIMIT> by_icu{};
  script_table() {
    // The fill comes first, so codes that the loop does not reach keep the unknown number.
    by_icu.fill(unknown_script);
    for (uint32_t n = 1; n <= unicode::script::script_count; ++n) {
      // ICU returns a negative value for a name it does not know; the range check then skips that
      // script instead of indexing with it.
      int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, unicode::script::script_code(n));
      if (code >= 0 && code < USCRIPT_CODE_LIMIT) by_icu[static_cast<size_t>(code)] = static_cast<uint8_t>(n);
    }
  }
};

const script_table& scripts() {
  // Initialisation of a local static is thread-safe, and the table is constant afterwards, so
  // threads can share it without a lock.
  static const script_table table;
  return table;
}

}  // namespace

uint32_t script(uint32_t c) {
  if (outside_data(c)) return unknown_script;
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status) || code < 0 || code >= USCRIPT_CODE_LIMIT) return unknown_script;
  return scripts().by_icu[static_cast<size_t>(code)];
}

uint32_t bidi_class(uint32_t c) {
  if (outside_data(c)) return 1;
  // ICU numbers its directions in another order, so a cast would not do: its U_EUROPEAN_NUMBER is
  // 2 and becomes 4 here.
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT: return 1;
    case U_RIGHT_TO_LEFT: return 2;
    case U_RIGHT_TO_LEFT_ARABIC: return 3;
    case U_EUROPEAN_NUMBER: return 4;
    case U_EUROPEAN_NUMBER_SEPARATOR: return 5;
    case U_EUROPEAN_NUMBER_TERMINATOR: return 6;
    case U_ARABIC_NUMBER: return 7;
    case U_COMMON_NUMBER_SEPARATOR: return 8;
    case U_DIR_NON_SPACING_MARK: return 9;
    case U_BOUNDARY_NEUTRAL: return 10;
    case U_BLOCK_SEPARATOR: return 11;
    case U_SEGMENT_SEPARATOR: return 12;
    case U_WHITE_SPACE_NEUTRAL: return 13;
    case U_OTHER_NEUTRAL: return 14;
    case U_LEFT_TO_RIGHT_EMBEDDING: return 15;
    case U_LEFT_TO_RIGHT_OVERRIDE: return 16;
    case U_RIGHT_TO_LEFT_EMBEDDING: return 17;
    case U_RIGHT_TO_LEFT_OVERRIDE: return 18;
    case U_POP_DIRECTIONAL_FORMAT: return 19;
    case U_LEFT_TO_RIGHT_ISOLATE: return 20;
    case U_RIGHT_TO_LEFT_ISOLATE: return 21;
    case U_FIRST_STRONG_ISOLATE: return 22;
    case U_POP_DIRECTIONAL_ISOLATE: return 23;
    default: return 1;
  }
}

uint32_t bidi_mirror(uint32_t c) {
  if (outside_data(c)) return 0;
  // ICU answers the character itself for one without a partner, also for
  // the mirrored characters that have no mirror glyph.
  auto partner = static_cast<uint32_t>(u_charMirror(static_cast<UChar32>(c)));
  // "(" (0x28) gives 0x29, while "A" comes back unchanged and gives 0.
  return partner == c ? 0 : partner;
}

uint32_t general_category(uint32_t c) {
  if (outside_data(c)) return 30;
  // ICU's numbers differ here too: it has enclosing marks as 7 and spacing marks as 8, the reverse
  // of this list. Unassigned code points take the default, 30.
  switch (static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)))) {
    case U_UPPERCASE_LETTER: return 1;
    case U_LOWERCASE_LETTER: return 2;
    case U_TITLECASE_LETTER: return 3;
    case U_MODIFIER_LETTER: return 4;
    case U_OTHER_LETTER: return 5;
    case U_NON_SPACING_MARK: return 6;
    case U_COMBINING_SPACING_MARK: return 7;
    case U_ENCLOSING_MARK: return 8;
    case U_DECIMAL_DIGIT_NUMBER: return 9;
    case U_LETTER_NUMBER: return 10;
    case U_OTHER_NUMBER: return 11;
    case U_CONNECTOR_PUNCTUATION: return 12;
    case U_DASH_PUNCTUATION: return 13;
    case U_START_PUNCTUATION: return 14;
    case U_END_PUNCTUATION: return 15;
    case U_INITIAL_PUNCTUATION: return 16;
    case U_FINAL_PUNCTUATION: return 17;
    case U_OTHER_PUNCTUATION: return 18;
    case U_MATH_SYMBOL: return 19;
    case U_CURRENCY_SYMBOL: return 20;
    case U_MODIFIER_SYMBOL: return 21;
    case U_OTHER_SYMBOL: return 22;
    case U_SPACE_SEPARATOR: return 23;
    case U_LINE_SEPARATOR: return 24;
    case U_PARAGRAPH_SEPARATOR: return 25;
    case U_CONTROL_CHAR: return 26;
    case U_FORMAT_CHAR: return 27;
    case U_SURROGATE: return 28;
    case U_PRIVATE_USE_CHAR: return 29;
    default: return 30;
  }
}

uint32_t joining_type(uint32_t c) {
  if (outside_data(c)) return 5;
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE)) {
    case U_JT_RIGHT_JOINING: return 1;
    case U_JT_LEFT_JOINING: return 2;
    case U_JT_DUAL_JOINING: return 3;
    case U_JT_JOIN_CAUSING: return 4;
    case U_JT_TRANSPARENT: return 6;
    // Non-joining characters share the default with any value not listed above.
    default: return 5;
  }
}

uint32_t is_emoji(uint32_t c) {
  // The property is wider than what is drawn as emoji by default: the digit 5 has it, but lacks
  // the presentation property tested below.
  return !outside_data(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI) ? 1 : 0;
}

uint32_t is_emoji_presentation(uint32_t c) {
  return !outside_data(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) ? 1 : 0;
}

std::array<uint32_t, 3> to_upper(uint32_t c) {
  // ASCII needs no ICU call: "a" (0x61) gives 0x41, and "A" gives 0 because it maps to itself.
  if (c < 0x80) return {c >= 'a' && c <= 'z' ? c - 0x20 : 0, 0, 0};
  return full_mapping<3>(c, mapping::upper);
}

std::array<uint32_t, 2> to_lower(uint32_t c) {
  if (c < 0x80) return {c >= 'A' && c <= 'Z' ? c + 0x20 : 0, 0};
  return full_mapping<2>(c, mapping::lower);
}

std::array<uint32_t, 3> to_title(uint32_t c) {
  if (c < 0x80) return {c >= 'a' && c <= 'z' ? c - 0x20 : 0, 0, 0};
  // Beyond ASCII, title case can differ from upper case: U+00DF gives 0x53, 0x73 here but 0x53,
  // 0x53 in to_upper.
  return full_mapping<3>(c, mapping::title);
}

}  // namespace zelvar::unicode_props
