#pragma once
// Graphemes: what layout measures and painting draws of shaped text. Every
// mark rides on the glyph it is attached to, and every value is in em (font
// size 1). A grapheme's glyph is shared: the glyph cache of its used font
// holds the one record, and copies only change flags.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fonts/fonts.h"

namespace zelvar::fonts {

// A glyph's colour or bitmap image; see fonts/glyph_image.h.
struct glyph_image;

struct shaped_glyph {
  ::zelvar::fonts::glyph glyph;   // font, id and advances per unit of font size
  int advance = 0;      // the horizontal advance in font units
  char32_t origin = 0;  // the code point it was mapped from; 0 for a substitution's glyph
  std::u32string unicodes;
  bool small_caps = false, is_vert_alt = false, fake_bold = false, fake_italic = false;
  uint8_t variation = 0;  // 0, 1, 2, 3, 15 or 16
  // The image an emoji or SVG glyph is drawn with in place of its outline.
  std::shared_ptr<const glyph_image> image;
  friend bool operator==(const shaped_glyph&, const shaped_glyph&) = default;
};

struct point {
  double x = 0, y = 0;
  friend bool operator==(const point&, const point&) = default;
};
struct adjust_none {
  friend bool operator==(const adjust_none&, const adjust_none&) = default;
};
struct adjust_distance {
  double dx = 0, dy = 0;
  friend bool operator==(const adjust_distance&, const adjust_distance&) = default;
};
struct adjust_anchor {
  point first, second;
  friend bool operator==(const adjust_anchor&, const adjust_anchor&) = default;
};
using place_adjust = std::variant<adjust_none, adjust_distance, adjust_anchor>;
using mark_adjust = std::variant<adjust_none, adjust_anchor>;

struct grapheme {
  std::shared_ptr<const shaped_glyph> base_glyph;
  place_adjust place;
  double kerning = 0;  // em
  std::vector<std::pair<grapheme, mark_adjust>> marks;
  friend bool operator==(const grapheme&, const grapheme&) = default;
};

}  // namespace zelvar::fonts
