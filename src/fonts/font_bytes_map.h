#pragma once
// For every subfont a job made, the font program to embed or rasterise (its
// subset, else the whole CFF table or font file) and the images of its image
// glyphs. Built once per job after subsetting; immutable afterwards.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fonts/subsetting.h"

namespace zelvar::fonts::font_bytes_map {

using font_glyph_images = std::map<uint16_t, glyph_image>;

struct font_bytes_map_entry {
  ::zelvar::fonts::glyph_format glyph_format = ::zelvar::fonts::glyph_format::ttf_outlines;
  std::shared_ptr<const std::vector<uint8_t>> font_bytes;
  font_glyph_images images;
};

using font_bytes_map = std::map<font_id, std::optional<font_bytes_map_entry>>;

font_bytes_map make_font_bytes_map(const std::vector<used_font_record>& fonts);
void add_used_font(const used_font_record& font, font_bytes_map& map);
void add_subfont(const used_font_record& font, const subfont& s, font_bytes_map& map);
// None when the id is not in the map or has no bytes.
const font_bytes_map_entry* lookup_entry(const font_bytes_map& map, font_id id);
const glyph_image* lookup_glyph_image(const font_glyph_images& images, uint16_t glyph);
const font_glyph_images& no_glyph_images();

}  // namespace zelvar::fonts::font_bytes_map
