#pragma once
// Letters for the tests of the Indic scripts: the blocks of the scripts
// after Devanagari lay their letters out as Devanagari's block does, so a
// set of Devanagari letters has its like in each.
#include <string>

#include "fonts/shaping/indic_class.h"

namespace zelvar::test {

// The letters of `devanagari` moved to the block starting at `block`, each
// kept where the block holds a letter there; characters outside
// Devanagari's block stay as they are.
inline std::u32string in_indic_block(const std::u32string& devanagari, char32_t block) {
  std::u32string out;
  for (char32_t c : devanagari) {
    const char32_t moved = c >= 0x0900 && c < 0x0980 ? c - 0x0900 + block : c;
    if (glyphery::indic::indic_char_class_of(moved).cls) out += moved;
  }
  return out;
}

}  // namespace zelvar::test
