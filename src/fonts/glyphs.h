#pragma once
// Glyphs of used fonts and the pen arithmetic layout shares. A glyph is made
// once per (used font, glyph index), with its advances from the font, and
// kept in the used font's glyph cache; shaping copies it only to set the
// small-capitals and synthetic flags. Advances are per unit of font size.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/grapheme.h"
#include "fonts/shaping/grapheme.h"
#include "log/log.h"

namespace zelvar::fonts {

std::shared_ptr<const shaped_glyph> make_glyph(const font_ref& font, std::uint16_t index, char32_t origin,
                                               std::u32string unicodes, bool is_vert_alt, std::uint8_t variation);
// The cached grapheme of the index, made (origin 0, no characters) on a miss.
grapheme glyph_cache_grapheme(const font_ref& font, std::uint16_t index);
// Made and stored without a look-up first: the caller looked.
grapheme make_glyph_grapheme(const font_ref& font, std::uint16_t index, char32_t origin, std::u32string unicodes,
                             bool is_vert_alt, std::uint8_t variation);
std::optional<grapheme> glyph_cache_lookup(const font_ref& font, std::uint32_t index);
bool glyph_index_valid(const font_ref& font, std::uint32_t index);

// 0.8 of the size for a small-capitals glyph.
double glyph_font_size(const shaped_glyph& g, double size);
bool is_upright(bool vertical, const shaped_glyph& g);
// (scaled, unscaled) advance.
std::pair<double, double> glyph_advance(bool vertical, const grapheme& g, double size);
// The pen position after the graphemes.
double graphemes_width(bool vertical, const std::vector<grapheme>& gs, double size);

}  // namespace zelvar::fonts

namespace zelvar::fonts {

// A used font as the shaping front end sees it: its glyph cache, and
// glyphs made with its advances.
class used_font_graphemes : public grapheme_source {
 public:
  explicit used_font_graphemes(font_ref font) : font_(std::move(font)) {}
  const grapheme* lookup(std::uint16_t glyph) override { return font_.font->glyphs.lookup(glyph); }
  grapheme new_glyph_grapheme(std::uint16_t glyph, char32_t origin, std::u32string unicodes, bool is_vert_alt,
                              std::uint8_t variation) override {
    return make_glyph_grapheme(font_, glyph, origin, std::move(unicodes), is_vert_alt, variation);
  }
  std::string display_name() const override { return used_font_name(font_); }

 private:
  font_ref font_;
};

}  // namespace zelvar::fonts
