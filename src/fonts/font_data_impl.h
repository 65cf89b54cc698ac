#pragma once
// The thin layer between loaded font data and the bridge's font object:
// opening the object, the head, hhea and OS/2 values as records, and a
// glyph's colour or bitmap image decoded with its metrics. Head and OS/2 read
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
#include "fonts/glyph_image.h"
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

// "could not load font data: " and the bridge's text on failure.
result<font_data_impl> open_font(std::unique_ptr<fontcode::font_source> source);
std::optional<font_head_info> read_head_info(const log::log& g, const fontcode::font_object& font);
// A positive hhea descender is negated (debug "font metrics: hhea descent is positive").
font_info::font_metrics read_hhea_metrics(const log::log& g, const fontcode::font_object& font);
std::optional<font_os2_info> read_os2_info(const log::log& g, const fontcode::font_object& font);
// PostScript names of the glyphs, unique within the call (subsetting).
std::vector<std::string> glyph_names(const fontcode::font_object& font, std::span<const uint16_t> ids);
// The glyph's colour or bitmap image, decoded; none when it has none.
// Errors name the glyph; the caller falls back to the outline.
result<std::optional<::zelvar::fonts::glyph_image>> get_glyph_image(const log::log& g, fontcode::font_object& font,
                                                          const font_info::font_info& info, uint16_t glyph);
// The decoding step alone, over a record the bridge handed out; `family`
// names the font in the PNG decoder's warnings.
result<::zelvar::fonts::glyph_image> decode_glyph_image(const log::log& g, const std::string& family, uint16_t glyph,
                                              const fontcode::glyph_image_record& record);

}  // namespace zelvar::font_data_impl
