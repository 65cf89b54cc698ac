#pragma once
// Graphemes: what layout measures and painting draws of shaped text. Every
// mark rides on the glyph it is attached to, and every value is in em (font
// size 1). This is the least of the font-selection layer's grapheme and
// glyph cache that the shaping front end needs until that layer is built:
// a grapheme_source hands out the cached grapheme of a glyph or makes one.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fonts/fonts.h"

namespace zelvar::fonts {

struct shaped_glyph {
  fonts::glyph glyph;   // font, id and advances per unit of font size
  char32_t origin = 0;  // the code point it was mapped from; 0 for a substitution's glyph
  std::u32string unicodes;
  bool small_caps = false, is_vert_alt = false, fake_bold = false, fake_italic = false;
  uint8_t variation = 0;  // 0, 1, 2, 3, 15 or 16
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

// Graphemes by glyph id: 256 pages of 256 entries, filled on demand.
class glyph_cache {
 public:
  // A glyph already present is a broken invariant of the caller.
  void insert(uint16_t glyph, grapheme g);
  const grapheme* lookup(uint16_t glyph) const;
  std::vector<grapheme> graphemes() const;

 private:
  std::array<std::unique_ptr<std::array<std::optional<grapheme>, 256>>, 256> pages_;
};

// The font-selection side of one used font as the front end sees it.
class grapheme_source {
 public:
  virtual ~grapheme_source() = default;
  virtual const grapheme* lookup(uint16_t glyph) = 0;
  // Makes the glyph's grapheme (its advances from the font) and caches it.
  virtual grapheme new_glyph_grapheme(uint16_t glyph, char32_t origin, std::u32string unicodes, bool is_vert_alt,
                                      uint8_t variation) = 0;
  // The font's display name, for the context of its warnings.
  virtual std::string display_name() const = 0;
};

}  // namespace zelvar::fonts
