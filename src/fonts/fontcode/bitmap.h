#pragma once
// Colour and bitmap glyph images of a font object: the image tables read
// once per object (SVG, then CBLC/CBDT, then sbix; EBLC/EBDT never), one
// glyph's image found in the strike chosen for 64 pixels per em and handed
// out as a glyph_image_record with its data in one of five formats and its
// metrics in font units. 2- and 4-bit bitmaps are expanded to 8-bit grey
// with their padding pixels, so each row is (row bytes) * 8 / depth long.
#include <cstdint>
#include <memory>
#include <vector>

#include "fonts/fontcode/font_object.h"

namespace zelvar::fontcode {

enum class glyph_data_format : uint8_t { one_bit_grey = 1, eight_bit_grey = 2, rgba = 3, png = 4, svg = 5 };

struct glyph_image_record {
  uint8_t width = 0;   // 0 for PNG and SVG data
  uint8_t height = 0;  // 0 for PNG and SVG data
  uint16_t ppem_x = 0, ppem_y = 0;  // 0 without a strike (SVG)
  int32_t hori_advance = -1;        // font units; -1 when unknown
  int16_t hori_ascender = 0, hori_offset_x = 0, hori_offset_y = 0, hori_descender = 0;
  int32_t vert_advance = -1;  // -1 without vertical metrics
  int16_t vert_ascender = 0, vert_offset_x = 0, vert_offset_y = 0, vert_descender = 0;
  glyph_data_format data_format = glyph_data_format::one_bit_grey;
  std::vector<uint8_t> data;
};

// The font's usable image tables; null when it has none or they do not read.
std::shared_ptr<const image_set> load_image_set(const font_source& source, uint16_t num_glyphs);

// The glyph's image; null when it has none or its tables cannot be read.
std::unique_ptr<glyph_image_record> get_bitmap_glyph(font_object& f, uint16_t glyph);

// Bytes of 2- or 4-bit pixels as one byte per pixel, most significant first.
std::vector<uint8_t> expand_grey(const std::vector<uint8_t>& packed, unsigned depth);

}  // namespace zelvar::fontcode
