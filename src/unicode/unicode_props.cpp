#include "unicode/unicode_props.h"

#include <unicode/casemap.h>
#include <unicode/stringoptions.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstddef>

namespace zelvar::unicode_props {

namespace {

enum class mapping { upper, lower, title };

bool outside_data(uint32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF); }

// The full mapping of one code point, from the character data alone: the
// root locale keeps language rules out, and a string of one character keeps
// context rules (final sigma) out.
template <size_t N>
std::array<uint32_t, N> full_mapping(uint32_t c, mapping kind) {
  std::array<uint32_t, N> slots{};
  if (outside_data(c)) return slots;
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
  if (U_FAILURE(status) || len > 16) return slots;
  if (len == src_len && dest[0] == src[0] && (len == 1 || dest[1] == src[1])) return slots;
  int32_t i = 0;
  size_t n = 0;
  while (i < len && n < N) {
    UChar32 mapped;
    U16_NEXT(dest, i, len, mapped);
    slots[n++] = static_cast<uint32_t>(mapped);
  }
  return slots;
}

}  // namespace

std::array<uint32_t, 3> to_upper(uint32_t c) {
  if (c < 0x80) return {c >= 'a' && c <= 'z' ? c - 0x20 : 0, 0, 0};
  return full_mapping<3>(c, mapping::upper);
}

std::array<uint32_t, 2> to_lower(uint32_t c) {
  if (c < 0x80) return {c >= 'A' && c <= 'Z' ? c + 0x20 : 0, 0};
  return full_mapping<2>(c, mapping::lower);
}

std::array<uint32_t, 3> to_title(uint32_t c) {
  if (c < 0x80) return {c >= 'a' && c <= 'z' ? c - 0x20 : 0, 0, 0};
  return full_mapping<3>(c, mapping::title);
}

}  // namespace zelvar::unicode_props
