/*
 * Reduces the general category, with range exceptions, to one of four class numbers that
 * grapheme_class mirrors.
 */
#include "unicode/grapheme_class.h"

#include <cassert>

#include "unicode/unicode_props.h"

namespace {
constexpr uint32_t control = 0, extend = 1, regional_indicator = 2, other = 3;

bool in(uint32_t c, uint32_t lo, uint32_t hi) { return c >= lo && c <= hi; }
}  // namespace

extern "C" uint32_t get_grapheme_break_class(uint32_t c) {
  // Must precede the category switch, where these symbols would end up as other.
  if (in(c, 0x1F1E6, 0x1F1FF)) return regional_indicator;
  // Categories run from 1 to 30. Subtracting 1 makes an unexpected 0 wrap to a huge value, so one
  // comparison catches both ends.
  uint32_t gencat = zelvar::unicode_props::general_category(c) - 1;
  assert(gencat < 30);
  switch (gencat + 1) {
    case 6: return extend;                                           // Mn
    case 24: case 25: case 26: case 28: return control;              // Zl Zp Cc Cs
    case 4: return c >= 0xFF9E ? extend : other;                     // Lm: halfwidth sound marks
    case 7: return in(c, 0x102B, 0x1A1A) ? other : extend;           // Mc
    case 8: return in(c, 0x06DE, 0x20DC) ? other : extend;           // Me
    case 23: return in(c, 0x180E, 0x1FFF) ? control : other;         // Zs
    // Only 0x17B4 to 0x200A and the joiners 0x200C and 0x200D extend; 0x200B between them is a
    // control.
    case 27:                                                         // Cf
      if (c < 0x17B4) return control;
      if (c <= 0x200A) return extend;
      if (c == 0x200B) return control;
      if (c <= 0x200D) return extend;
      return control;
    case 30:                                                         // Cn
      if (c == 0x0604 || c == 0x061C || in(c, 0x2065, 0x2071) || in(c, 0xFFF0, 0xFFFD) || c == 0x110BD ||
          in(c, 0xE0000, 0xE0FFF))
        return control;
      return other;
    default: return other;
  }
}
