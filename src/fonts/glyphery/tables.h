#pragma once
// The fixed-layout tables every user of a font needs: head, hhea (and vhea,
// which shares its layout), hmtx, maxp and the name table's records, plus the
// OS/2 table, the best name string of a name id and the advance of one glyph.
// Records are plain values; arrays are views on the caller's bytes.
#include <cstdint>
#include <optional>
#include <string>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::tables {

enum class index_to_loc_format : uint8_t { short_offsets = 0, long_offsets = 1 };

struct head_table {
  uint16_t major_version = 0;
  uint16_t minor_version = 0;
  int32_t font_revision = 0;
  uint32_t check_sum_adjustment = 0;
  uint32_t magic_number = 0;
  uint16_t flags = 0;
  uint16_t units_per_em = 0;
  int64_t created = 0;
  int64_t modified = 0;
  int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  uint16_t mac_style = 0;
  uint16_t lowest_rec_ppem = 0;
  int16_t font_direction_hint = 0;
  index_to_loc_format loca_format = index_to_loc_format::short_offsets;
  int16_t glyph_data_format = 0;

  bool is_bold() const { return mac_style & 1; }
  bool is_italic() const { return mac_style & 2; }
};

struct hhea_table {
  int16_t ascender = 0, descender = 0, line_gap = 0;
  uint16_t advance_width_max = 0;
  int16_t min_left_side_bearing = 0, min_right_side_bearing = 0, x_max_extent = 0;
  int16_t caret_slope_rise = 0, caret_slope_run = 0, caret_offset = 0;
  uint16_t num_h_metrics = 0;
};

struct long_hor_metric {
  uint16_t advance_width = 0;
  int16_t lsb = 0;
  static constexpr size_t size = 4;
  static long_hor_metric decode(const uint8_t* p) {
    return {binary::be16(p), static_cast<int16_t>(binary::be16(p + 2))};
  }
  friend bool operator==(const long_hor_metric&, const long_hor_metric&) = default;
};

struct hmtx_table {
  binary::read_array_or_vec<long_hor_metric> h_metrics;
  binary::read_array_or_vec<int16_t> left_side_bearings;
  // bad_index with no long metrics or beyond those present; glyphs past the
  // long metrics share the last advance.
  binary::read_result<uint16_t> horizontal_advance(uint16_t glyph, uint16_t num_h_metrics) const;
};

struct maxp_version1 {
  uint16_t max_points = 0, max_contours = 0, max_composite_points = 0,
           max_composite_contours = 0, max_zones = 0, max_twilight_points = 0, max_storage = 0,
           max_function_defs = 0, max_instruction_defs = 0, max_stack_elements = 0,
           max_size_of_instructions = 0, max_component_elements = 0, max_component_depth = 0;
};

struct maxp_table {
  uint16_t num_glyphs = 0;
  std::optional<maxp_version1> version1_sub_table;
};

struct name_record {
  uint16_t platform_id = 0, encoding_id = 0, language_id = 0, name_id = 0, length = 0, offset = 0;
  static constexpr size_t size = 12;
  static name_record decode(const uint8_t* p) {
    using binary::be16;
    return {be16(p), be16(p + 2), be16(p + 4), be16(p + 6), be16(p + 8), be16(p + 10)};
  }
};

struct lang_tag_record {
  uint16_t length = 0, offset = 0;
  static constexpr size_t size = 4;
  static lang_tag_record decode(const uint8_t* p) { return {binary::be16(p), binary::be16(p + 2)}; }
};

struct name_table {
  binary::read_scope string_storage;
  binary::read_array<name_record> name_records;
  binary::read_array<lang_tag_record> lang_tag_records;
};

struct os2_table {
  uint16_t version = 0;
  int16_t x_avg_char_width = 0;
  uint16_t us_weight_class = 0, us_width_class = 0, fs_type = 0;
  int16_t y_subscript_x_size = 0, y_subscript_y_size = 0, y_subscript_x_offset = 0,
          y_subscript_y_offset = 0, y_superscript_x_size = 0, y_superscript_y_size = 0,
          y_superscript_x_offset = 0, y_superscript_y_offset = 0, y_strikeout_size = 0,
          y_strikeout_position = 0, s_family_class = 0;
  uint8_t panose[10] = {};
  uint32_t ul_unicode_range1 = 0, ul_unicode_range2 = 0, ul_unicode_range3 = 0,
           ul_unicode_range4 = 0;
  uint32_t ach_vend_id = 0;
  uint16_t fs_selection = 0, us_first_char_index = 0, us_last_char_index = 0;
  struct version0_tail {
    int16_t s_typo_ascender = 0, s_typo_descender = 0, s_typo_line_gap = 0;
    uint16_t us_win_ascent = 0, us_win_descent = 0;
  };
  struct version1_fields {
    uint32_t ul_code_page_range1 = 0, ul_code_page_range2 = 0;
  };
  struct version2_fields {
    int16_t sx_height = 0, s_cap_height = 0;
    uint16_t us_default_char = 0, us_break_char = 0, us_max_context = 0;
  };
  struct version5_fields {
    uint16_t us_lower_optical_point_size = 0, us_upper_optical_point_size = 0;
  };
  std::optional<version0_tail> tail;
  std::optional<version1_fields> v1;
  std::optional<version2_fields> v2;
  std::optional<version5_fields> v5;
};

// A head table with 0 units per em is refused (bad_value): every metric of
// the font is divided by it.
binary::read_result<head_table> read_head(binary::read_cursor& c);
binary::read_result<hhea_table> read_hhea(binary::read_cursor& c);
binary::read_result<hmtx_table> read_hmtx(binary::read_cursor& c, uint16_t num_glyphs,
                                          uint16_t num_h_metrics);
binary::read_result<maxp_table> read_maxp(binary::read_cursor& c);
binary::read_result<name_table> read_name(binary::read_cursor& c);
// The version-0 tail is read when the table is longer than 77 bytes, the
// later groups by version.
binary::read_result<os2_table> read_os2(binary::read_scope table, size_t table_length);

head_table parse_head(binary::read_cursor& c);
hhea_table parse_hhea(binary::read_cursor& c);
maxp_table parse_maxp(binary::read_cursor& c);
name_table parse_name(binary::read_cursor& c);

// The best-scored string of the name id, decoded without replacement
// characters (records that do not decode, or whose text holds NUL, are passed over); none when no
// record of the id scores.
binary::read_result<std::optional<std::string>> string_for_id(binary::read_scope name_bytes,
                                                              uint16_t name_id);

// The advance of a glyph straight from the hmtx bytes: 0 beyond the last
// glyph, bad_index with no long metrics.
binary::read_result<uint16_t> advance_width(uint16_t num_glyphs, uint16_t num_h_metrics,
                                            binary::read_scope hmtx, uint16_t glyph);

}  // namespace zelvar::glyphery::tables
