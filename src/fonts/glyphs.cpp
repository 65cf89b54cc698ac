#include "fonts/glyphs.h"

#include "unicode/east_asian.h"

namespace zelvar::fonts {

std::shared_ptr<const shaped_glyph> make_glyph(const font_ref& font, std::uint16_t index, char32_t origin,
                                               std::u32string unicodes, bool is_vert_alt, std::uint8_t variation) {
  const auto& data = *font.font->data;
  const auto& info = data.info();
  double upem = info.units_per_em;
  auto g = std::make_shared<shaped_glyph>();
  g->glyph.font_ref = font;
  g->glyph.index = index;
  g->glyph.hori_advance = font_data::glyph_hori_advance(data, index) / upem;
  auto vert = font_data::glyph_vert_advance(data, index);
  int v = vert ? *vert : info.font_metrics.ascender - info.font_metrics.descender;
  g->glyph.vert_advance = v / upem;
  g->origin = origin;
  g->unicodes = std::move(unicodes);
  g->is_vert_alt = is_vert_alt;
  g->variation = variation;
  return g;
}

grapheme make_glyph_grapheme(const font_ref& font, std::uint16_t index, char32_t origin, std::u32string unicodes,
                             bool is_vert_alt, std::uint8_t variation) {
  grapheme out{make_glyph(font, index, origin, std::move(unicodes), is_vert_alt, variation), adjust_none{}, 0, {}};
  font.font->glyphs.insert(index, out);
  return out;
}

grapheme glyph_cache_grapheme(const font_ref& font, std::uint16_t index) {
  if (const grapheme* g = font.font->glyphs.lookup(index)) return *g;
  return make_glyph_grapheme(font, index, 0, {}, false, 0);
}

std::optional<grapheme> glyph_cache_lookup(const font_ref& font, std::uint32_t index) {
  if (const grapheme* g = font.font->glyphs.lookup(index)) return *g;
  return std::nullopt;
}

bool glyph_index_valid(const font_ref& font, std::uint32_t index) {
  return index <= 0xFFFF && font_data::glyph_index_valid(*font.font->data, static_cast<std::uint16_t>(index));
}

double glyph_font_size(const shaped_glyph& g, double size) { return g.small_caps ? 0.8 * size : size; }

bool is_upright(bool vertical, const shaped_glyph& g) {
  if (!vertical) return false;
  if (g.is_vert_alt) return true;
  return !g.unicodes.empty() && unicode::east_asian::is_vertical_upright(g.unicodes.front());
}

std::pair<double, double> glyph_advance(bool vertical, const grapheme& g, double size) {
  const shaped_glyph& s = *g.base_glyph;
  double em = is_upright(vertical, s) ? s.glyph.vert_advance : s.glyph.hori_advance;
  return {em * glyph_font_size(s, size), em};
}

double graphemes_width(bool vertical, const std::vector<grapheme>& gs, double size) {
  double start = 0, pen = 0, prev_size = 0;
  for (size_t i = 0; i < gs.size(); ++i) {
    double s = glyph_font_size(*gs[i].base_glyph, size);
    if (const auto* a = std::get_if<adjust_anchor>(&gs[i].place)) {
      double before = i == 0 ? s : prev_size;
      start = (i == 0 ? 0 : start) + a->first.x * before - a->second.x * s;
    } else {
      start = pen;
    }
    pen = start + s * glyph_advance(vertical, gs[i], size).second + s * gs[i].kerning;
    prev_size = s;
  }
  return pen;
}

}  // namespace zelvar::fonts
