#pragma once
// What a face says of itself, read once when it is opened: its names, style
// flags, weight and width class, the vertical metrics line layout uses, the
// underline, the embedding permission and the kind of glyph data. Values
// are in font units; the record is immutable once read. Tables that
// disagree are reported at debug level (metrics) or as warnings (a bold
// flag on a light weight), never as errors.
#include <compare>
#include <optional>
#include <string>

#include "base/result.h"
#include "fonts/embedding.h"
#include "fonts/subsetting.h"
#include "fonts/truetype.h"
#include "log/log.h"

namespace zelvar::fontcode {
class font_object;
}

namespace zelvar::font_info {

using ::zelvar::fonts::glyph_format;

struct font_metrics {
  int ascender = 0;
  int descender = 0;
  int height = 0;
  int line_gap = 0;
  friend auto operator<=>(const font_metrics&, const font_metrics&) = default;
};

struct font_bbox {
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  friend auto operator<=>(const font_bbox&, const font_bbox&) = default;
};

struct font_info {
  std::string family_name;
  std::optional<std::string> style_name;
  std::string basefont;
  bool is_italic = false;
  bool is_monospace = false;
  truetype::truetype_weight truetype_weight = 400;
  truetype::truetype_width truetype_width = truetype::truetype_width::normal;
  ::zelvar::font_info::font_metrics font_metrics;
  ::zelvar::font_info::font_bbox font_bbox;
  int units_per_em = 1000;
  int underline_position = 0;
  int underline_thickness = 0;
  int italic_angle = 0;
  int stem_v = 0;
  int cap_height = 0;
  int first_char_os2 = 32;
  truetype::embedding::embedding embedding;
  ::zelvar::fonts::glyph_format glyph_format = ::zelvar::fonts::glyph_format::ttf_outlines;
  friend auto operator<=>(const font_info&, const font_info&) = default;
};

// Errors: "font has no family name", "unable to read 'head' table", "font
// has negative units-per-em", "not a TrueType or OpenType font".
result<font_info> read_font_info(const log::log& g, fontcode::font_object& face);
// The family, then ", " and the style when there is one.
std::string full_name(const font_info& info);

}  // namespace zelvar::font_info
