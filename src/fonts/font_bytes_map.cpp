/*
 * Files one entry per subfont id, pairing shared font bytes with copies of its glyph images. The
 * lookups return pointers into the maps they are given, valid only while the entry stays in place.
 */
#include "fonts/font_bytes_map.h"

#include "fonts/glyphery/sfnt.h"

namespace zelvar::fonts::font_bytes_map {

namespace {

// The subset when there is one; else the whole "CFF " table of a CFF
// subfont, or the whole font file for every other format.
std::shared_ptr<const std::vector<uint8_t>> subfont_bytes(const used_font_record& font, const subfont& s) {
  if (s.subset) return s.subset->first;
  if (s.format == glyph_format::cff_outlines) {
    if (!font.tables) return nullptr;
    auto t = font.tables->table_bytes(glyphery::tag::make("CFF "));
    // A CFF subfont without its table yields null and never falls through to the whole file.
    if (!t || !*t) return nullptr;
    // Copied, so the entry owns its bytes apart from font.tables.
    return std::make_shared<const std::vector<uint8_t>>((*t)->bytes.begin(), (*t)->bytes.end());
  }
  return font.file_bytes.get();
}

}  // namespace

void add_subfont(const used_font_record& font, const subfont& s, font_bytes_map& map) {
  auto bytes = subfont_bytes(font, s);
  if (!bytes) {
    // The id stays in the map without a value; lookup_entry answers null for this and for an
    // unknown id alike.
    map[s.id] = std::nullopt;
    return;
  }
  font_bytes_map_entry e{s.format, bytes, {}};
  for (const used_glyph& g : s.glyphs)
    if (g.image) e.images[g.index] = *g.image;
  map[s.id] = std::move(e);
}

void add_used_font(const used_font_record& font, font_bytes_map& map) {
  for (const subfont& s : font.subfonts) add_subfont(font, s, map);
}

font_bytes_map make_font_bytes_map(const std::vector<used_font_record>& fonts) {
  font_bytes_map map;
  for (const auto& f : fonts) add_used_font(f, map);
  return map;
}

const font_bytes_map_entry* lookup_entry(const font_bytes_map& map, font_id id) {
  auto it = map.find(id);
  if (it == map.end() || !it->second) return nullptr;
  return &*it->second;
}

const glyph_image* lookup_glyph_image(const font_glyph_images& images, uint16_t glyph) {
  auto it = images.find(glyph);
  return it == images.end() ? nullptr : &it->second;
}

// One shared empty map, so a caller can hold a reference where there are no images.
const font_glyph_images& no_glyph_images() {
  static const font_glyph_images empty;
  return empty;
}

}  // namespace zelvar::fonts::font_bytes_map
