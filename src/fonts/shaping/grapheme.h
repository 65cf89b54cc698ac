#pragma once
// What the shaping front end needs of a used font: the cached grapheme of a
// glyph, or a new one made with the font's advances and cached.
#include <cstdint>
#include <string>

#include "fonts/grapheme.h"

namespace zelvar::fonts {

// The font-selection side of one used font as the front end sees it.
class grapheme_source {
 public:
  virtual ~grapheme_source() = default;
  virtual const grapheme* lookup(uint16_t glyph) = 0;
  // Makes the glyph's grapheme (its advances from the font) and caches it;
  // one made with no text and no character gives no text yet (own_text).
  virtual grapheme new_glyph_grapheme(uint16_t glyph, char32_t origin, std::u32string unicodes, bool is_vert_alt,
                                      uint8_t variation) = 0;
  // The record of a glyph made for a use with no text, given the text of
  // a use that has one: the record the cache then keeps, or nullptr when
  // the record already gives a text or nothing is kept.
  virtual const grapheme* give_text(uint16_t /*glyph*/, const std::u32string& /*unicodes*/, char32_t /*origin*/) {
    return nullptr;
  }
  // The font's display name, for the context of its warnings.
  virtual std::string display_name() const = 0;
};

}  // namespace zelvar::fonts
