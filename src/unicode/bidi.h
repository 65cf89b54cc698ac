#pragma once
// Bidi classes of UAX #9 numbered as unicode_props::bidi_class returns them,
// the mirrored partner of a character, and the two style values that steer
// bidi resolution. The style values are kept here, below the style sheets,
// with the numbers the style sheets give them (direction ltr 0, rtl 1;
// unicode-bidi normal 0, embed 1, bidi-override 2).
#include <cstdint>
#include <optional>

#include "unicode/codepoint.h"

namespace zelvar::unicode::bidi {

enum class bidi_class : uint8_t {
  l = 1, r = 2, al = 3, en = 4, es = 5, et = 6, an = 7, cs = 8, nsm = 9, bn = 10, b = 11, s = 12,
  ws = 13, on = 14, lre = 15, lro = 16, rle = 17, rlo = 18, pdf = 19, lri = 20, rli = 21, fsi = 22,
  pdi = 23,
};

enum class direction : uint8_t { ltr = 0, rtl = 1 };
enum class unicode_bidi : uint8_t { normal = 0, embed = 1, bidi_override = 2 };

bidi_class char_bidi_class(codepoint::unicode c);
// Nothing when the character has no mirrored partner.
std::optional<codepoint::unicode> bidi_mirror(codepoint::unicode c);
// The character's partner when it has one, else the character.
codepoint::unicode mirror_or_self(codepoint::unicode c);

}  // namespace zelvar::unicode::bidi
