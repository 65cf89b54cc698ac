#pragma once
// The thin layer between loaded font data and the bridge's font object:
// opening the object, the head, hhea and OS/2 values as records, and a
// glyph's colour or bitmap image with its metrics. Head and OS/2 read
// errors are logged as warnings and answered as absent.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "fonts/font_info.h"
#include "fonts/fontcode/bitmap.h"
#include "fonts/fontcode/font_object.h"
#include "log/log.h"

namespace zelvar::font_data_impl {

// The bridge font object; handles compare by identity.
using font_data_impl = std::shared_ptr<fontcode::font_object>;

enum class cmap_encoding : uint8_t {
  cmap_encoding_unicode = 1,
  cmap_encoding_symbol = 2,
  cmap_encoding_apple_roman = 3,
  cmap_encoding_big5 = 4,
};

struct font_head_info {
  font_info::font_bbox bbox;
  int units_per_em = 0;
  bool bold = false;
  bool italic = false;
  friend auto operator<=>(const font_head_info&, const font_head_info&) = default;
};

struct font_os2_info {
  int version = 0, us_weight_class = 0, us_width_class = 0, fs_type = 0, panose0 = 0, panose3 = 0;
  int64_t ul_unicode_range1 = 0, ul_unicode_range2 = 0, ul_unicode_range3 = 0, ul_unicode_range4 = 0;
  int fs_selection = 0, us_first_char_index = 0;
  std::optional<int> s_typo_ascender, s_typo_descender, s_typo_line_gap;
  std::optional<int> s_cap_height;
  friend auto operator<=>(const font_os2_info&, const font_os2_info&) = default;
};

using glyph_data_format = fontcode::glyph_data_format;

// A glyph's image as the font holds it: bitmap rows (1-bit or 8-bit grey,
// or RGBA), PNG bytes or an SVG document, with its metrics in font units.
struct glyph_image {
  int ppem_x = 0, ppem_y = 0;
  std::optional<int> image_hori_advance, image_vert_advance;
  int hori_ascender = 0, vert_ascender = 0, hori_descender = 0, vert_descender = 0;
  int hori_offset_x = 0, hori_offset_y = 0, vert_offset_x = 0, vert_offset_y = 0;
  int width = 0, height = 0;  // pixels; 0 for PNG and SVG
  glyph_data_format format = glyph_data_format::one_bit_grey;
  bytes::bytes data;
  friend bool operator==(const glyph_image&, const glyph_image&) = default;
};

// "could not load font data: " and the bridge's text on failure.
result<font_data_impl> open_font(std::unique_ptr<fontcode::font_source> source);
std::optional<font_head_info> read_head_info(const log::log& g, const fontcode::font_object& font);
// A positive hhea descender is negated (debug "font metrics: hhea descent is positive").
font_info::font_metrics read_hhea_metrics(const log::log& g, const fontcode::font_object& font);
std::optional<font_os2_info> read_os2_info(const log::log& g, const fontcode::font_object& font);
// PostScript names of the glyphs, unique within the call (subsetting).
std::vector<std::string> glyph_names(const fontcode::font_object& font, std::span<const uint16_t> ids);
// The glyph's image, none when it has none.
result<std::optional<glyph_image>> get_glyph_image(const log::log& g, fontcode::font_object& font,
                                                   const font_info::font_info& info, uint16_t glyph);

}  // namespace zelvar::font_data_impl
