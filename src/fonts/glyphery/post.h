#pragma once
// The post table: italic angle, underline and fixed pitch, and in versions
// 1.0 and 2.0 the PostScript names of the glyphs. Version 2.5 names nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::post {

struct post_header {
  uint32_t version = 0;
  int32_t italic_angle = 0;
  int16_t underline_position = 0;
  int16_t underline_thickness = 0;
  uint32_t is_fixed_pitch = 0;
  uint32_t min_mem_type42 = 0, max_mem_type42 = 0, min_mem_type1 = 0, max_mem_type1 = 0;
};

struct post_table {
  post_header header;
  binary::read_array<uint16_t> glyph_name_index;  // version 2.0 only
  std::vector<std::span<const uint8_t>> names;     // custom names, in table order
};

binary::read_result<post_header> read_header(binary::read_scope table);
binary::read_result<post_table> read_post(binary::read_scope table);
// The glyph's name: a standard Macintosh name or a custom one (bad_value when
// that is not UTF-8), or none.
binary::read_result<std::optional<std::string_view>> glyph_name(const post_table& t, uint16_t glyph);
// The 258 standard Macintosh glyph names.
std::string_view standard_name(size_t index);

}  // namespace zelvar::glyphery::post
