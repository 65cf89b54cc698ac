#pragma once
// The bridge's font object: a font source (owned) with the few tables every
// use needs, read when the object is made: the chosen cmap subtable and its
// encoding, the glyph count, the hmtx bytes and the hhea values, and which
// outline and image tables exist. Everything else (vhea and vmtx, the layout
// tables for shaping, the embedded glyph images, the symbol-font offset, the
// dotted circle's glyph) is read on first use and kept for the object's
// life. Filling those caches mutates the object, so one object is used by
// one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "fonts/fontcode/font_source.h"
#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/tables.h"
#include "fonts/shaping/shaping_font.h"

namespace zelvar::fontcode {

struct image_set;

// Outline kinds, numbered as font_info's glyph format.
enum class outline_kind : uint8_t { none = 0, ttf = 1, cff = 2, svg = 3, bitmap = 4 };

namespace outline_flag {
constexpr uint8_t glyf = 1, cff = 2, svg = 4, sbix = 8, cbdt = 16, ebdt = 32;
}
// SVG, sbix and CBDT; EBDT images are never used.
constexpr uint8_t image_formats = 28;

struct os2_record {
  uint16_t version = 0;
  uint16_t us_weight_class = 0;
  uint16_t us_width_class = 0;
  uint16_t fs_type = 0;
  uint8_t panose0 = 0;
  uint8_t panose3 = 0;
  uint32_t ul_unicode_range1 = 0, ul_unicode_range2 = 0, ul_unicode_range3 = 0, ul_unicode_range4 = 0;
  uint16_t fs_selection = 0;
  uint16_t us_first_char_index = 0;
  uint8_t typo_present = 0;
  int16_t s_typo_ascender = 0, s_typo_descender = 0, s_typo_line_gap = 0;
  uint8_t cap_present = 0;
  int16_t s_cap_height = 0;
};

struct head_values_record {
  int16_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  uint16_t units_per_em = 0;
  uint8_t bold = 0, italic = 0;
};

struct post_values_record {
  int32_t italic_angle = 0;  // 16.16 as stored
  int16_t underline_position = 0;
  int16_t underline_thickness = 0;
  uint32_t is_fixed_pitch = 0;
};

class font_object {
 public:
  ~font_object();
  font_object(const font_object&) = delete;
  font_object& operator=(const font_object&) = delete;

  const font_source& source() const { return *source_; }
  // The source shared with the font-file library's readers and writers.
  std::shared_ptr<const font_source> shared_source() const { return source_; }
  glyphery::font::cmap_encoding encoding() const { return encoding_; }
  uint16_t num_glyphs() const { return num_glyphs_; }
  const glyphery::tables::hhea_table& hhea() const { return hhea_; }
  const glyphery::binary::table_data& hmtx() const { return hmtx_; }
  uint8_t outline_flags() const { return outline_flags_; }

  // The layout tables for shaping, read on first use.
  glyphery::shaping_font::layout_tables& layout();
  // The embedded image tables, read on first use; null when the font has
  // none that may be used or they cannot be read.
  const image_set* images();
  // The vertical metrics, read on first use: (vhea, vmtx bytes) or none.
  const std::optional<std::pair<glyphery::tables::hhea_table, glyphery::binary::table_data>>& vertical();

  // The cached glyph of U+25CC and the symbol offset state.
  glyphery::font::dotted_circle_cache& dotted_circle() { return dotted_circle_; }
  // usFirstCharIndex of OS/2 for symbol fonts: none until looked up, then
  // empty when the font has no OS/2 table.
  std::optional<std::optional<uint16_t>>& symbol_first_char() { return symbol_first_char_; }
  glyphery::binary::read_result<std::optional<uint16_t>> map_code(uint32_t code) const;

 private:
  friend result<std::unique_ptr<font_object>> font_new(std::unique_ptr<font_source> source);
  font_object() = default;

  std::shared_ptr<font_source> source_;
  glyphery::binary::table_data cmap_bytes_;
  size_t cmap_subtable_offset_ = 0;
  glyphery::font::cmap_encoding encoding_ = glyphery::font::cmap_encoding::unicode;
  std::optional<glyphery::cmap::cmap_subtable> subtable_;
  std::optional<glyphery::binary::read_error> subtable_error_;
  std::unique_ptr<glyphery::cmap::cmap_index> index_;
  uint16_t num_glyphs_ = 0;
  glyphery::binary::table_data hmtx_;
  glyphery::tables::hhea_table hhea_;
  uint8_t outline_flags_ = 0;
  std::optional<std::optional<uint16_t>> symbol_first_char_;
  glyphery::font::dotted_circle_cache dotted_circle_;
  std::unique_ptr<glyphery::shaping_font::layout_tables> layout_;
  bool vertical_tried_ = false;
  std::optional<std::pair<glyphery::tables::hhea_table, glyphery::binary::table_data>> vertical_;
  bool images_tried_ = false;
  std::shared_ptr<const image_set> images_;
};

// Makes the object, consuming the source in every outcome. The error is a
// read kind's text or "no suitable cmap subtable" ("could not load font"
// for no source at all).
result<std::unique_ptr<font_object>> font_new(std::unique_ptr<font_source> source);

// The source's table query (0 found, 1 absent or destination too small).
int table_bytes(const font_object& f, uint32_t tag, uint8_t* dest, size_t& length);
// 0 with the whole font file.
int font_file_bytes(const font_object& f, bytes::bytes& out);
// SVG, then sbix, glyf, CFF, CBDT decide; EBDT alone is none.
outline_kind get_outline_kind(const font_object& f);
bool tables_have_glyf(const font_object& f);
bool tables_have_cff(const font_object& f);
bool tables_have_svg(const font_object& f);

void hhea_metrics(const font_object& f, int16_t& ascender, int16_t& descender, int16_t& line_gap);
// The head values, or the error "font has no 'head' table" or a read kind's text.
result<head_values_record> head_values(const font_object& f);
// 0 with the record; 1 when the font has no OS/2 table; 2 with a read
// kind's text in `error`.
int os2_values(const font_object& f, os2_record& out, std::string_view& error);
// The post header's values; zeros when the header cannot be read.
post_values_record post_values(std::span<const uint8_t> post);
uint16_t glyph_hori_advance(const font_object& f, uint16_t glyph);
// -1 when the font has no vertical metrics.
int32_t glyph_vert_advance(font_object& f, uint16_t glyph);
bool glyph_index_valid(const font_object& f, uint16_t glyph);
// The best-scored text of the name id; none when no record qualifies or
// the table cannot be read.
std::optional<std::string> get_name(std::span<const uint8_t> name_table, uint16_t name_id);
// The glyph of a code point, 0 when the font has none. `selector` is 0, 1,
// 2, 3, 15 or 16; `selector_used` is the kind after defaulting (never 0).
// A code point that is not a scalar value or another selector kind is a
// broken contract.
uint16_t lookup_glyph(font_object& f, uint32_t code_point, int selector, bool presentation, int& selector_used);

}  // namespace zelvar::fontcode
