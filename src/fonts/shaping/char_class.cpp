/*
 * Picks a shaper from a script tag and puts combining marks into a fixed order by their combining
 * class. The ICU class of a character is remapped by modified_combining_class, and sort_mark_runs
 * uses the result both to find where a run of marks ends and as its sort key. A class of 0
 * therefore means "not part of a run".
 */
#include "fonts/shaping/char_class.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "unicode/unicode_category.h"

namespace zelvar::glyphery::char_class {

shaper shaper_class(tag::tag s) {
  if (s == tag::make("arab")) return shaper::arabic;
  if (s == tag::make("khmr")) return shaper::khmer;
  if (s == tag::make("syrc")) return shaper::syriac;
  if (s == tag::make("lao ") || s == tag::make("thai")) return shaper::thai_lao;
  static constexpr tag::tag indic[] = {tag::make("beng"), tag::make("deva"), tag::make("gujr"), tag::make("guru"),
                                       tag::make("knda"), tag::make("mlym"), tag::make("orya"), tag::make("sinh"),
                                       tag::make("taml"), tag::make("telu")};
  for (tag::tag t : indic)
    if (s == t) return shaper::indic;
  return shaper::default_shaper;
}

// Class 24 gives hebrew[14] = 10 and class 10 gives hebrew[0] = 22, so a class 24 point sorts
// before a class 10 one, the reverse of the Unicode order.
uint8_t modified_combining_class(char32_t c) {
  if (c < 0x300) return 0;
  uint8_t ccc = u_getCombiningClass(static_cast<UChar32>(c));
  // The Hebrew points in the order their marks stack.
  static constexpr uint8_t hebrew[] = {22, 15, 16, 17, 23, 18, 19, 20, 21, 14, 24, 12, 25, 13, 10, 11};
  if (ccc >= 10 && ccc <= 25) return hebrew[ccc - 10];
  switch (ccc) {
    case 84: return 4;   // Telugu length marks
    case 91: return 5;
    case 103: return 3;  // Thai vowel signs below
    case 0: case 1: case 6: case 7: case 8: case 9: case 107: case 118: case 122: case 129: case 130:
    case 132: case 202: case 214: case 216: case 218: case 220: case 222: case 224: case 226: case 228:
    case 230: case 232: case 233: case 234: case 240:
      return ccc;
    default:
      // A class listed nowhere here becomes 0, so its character splits a run and keeps its place.
      return ccc >= 26 && ccc <= 36 ? ccc : 0;
  }
}

void sort_mark_runs(std::span<char32_t> t) {
  size_t i = 0;
  while (i < t.size()) {
    if (modified_combining_class(t[i]) == 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < t.size() && modified_combining_class(t[end]) != 0) ++end;
    // Stability matters: marks of equal class stack in text order, so swapping them would change
    // the meaning.
    std::stable_sort(t.begin() + static_cast<ptrdiff_t>(i), t.begin() + static_cast<ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return modified_combining_class(a) < modified_combining_class(b); });
    i = end;
  }
}

bool has_non_mark(std::span<const char32_t> text) {
  for (char32_t c : text)
    if (unicode_category::char_category(c) != unicode_category::general_category::category_mn) return true;
  return false;
}

}  // namespace zelvar::glyphery::char_class
