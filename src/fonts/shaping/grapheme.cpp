/*
 * Stores graphemes by glyph id in pages of 256 slots made on first use, the high byte choosing the
 * page and the low byte the slot.
 */
#include "fonts/shaping/grapheme.h"

#include "base/abort.h"

namespace zelvar::fonts {

void glyph_cache::insert(uint16_t glyph, grapheme g) {
  auto& page = pages_[glyph >> 8];
  if (!page) page = std::make_unique<std::array<std::optional<grapheme>, 256>>();
  auto& slot = (*page)[glyph & 0xFF];
  // Glyph 0x0141 is page 1, slot 0x41; a filled slot is never overwritten.
  if (slot) abort::abort("glyph_cache::insert: duplicate entry");
  slot = std::move(g);
}

const grapheme* glyph_cache::lookup(uint16_t glyph) const {
  const auto& page = pages_[glyph >> 8];
  if (!page || !(*page)[glyph & 0xFF]) return nullptr;
  return &*(*page)[glyph & 0xFF];
}

std::vector<grapheme> glyph_cache::graphemes() const {
  std::vector<grapheme> out;
  for (const auto& page : pages_)
    if (page)
      for (const auto& slot : *page)
        if (slot) out.push_back(*slot);
  return out;
}

}  // namespace zelvar::fonts
