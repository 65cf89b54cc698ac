#pragma once
// sbix glyph images (PNG, JPEG, TIFF per strike) and the documents of the
// "SVG " table, gzip-compressed ones unpacked to at most a fixed size.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fonts/glyphery/cbdt.h"
#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::bitmap::sbix {

struct strike {
  uint16_t ppem = 0, ppi = 0;
  binary::read_scope scope;              // from the strike's start
  binary::read_array<uint32_t> offsets;  // glyphs + 1
  bool holds(uint16_t glyph) const;
};

struct glyph_data {
  int16_t origin_offset_x = 0, origin_offset_y = 0;
  uint32_t graphic_type = 0;
  std::span<const uint8_t> data;
};

binary::read_result<std::vector<strike>> read_sbix(binary::read_scope table, uint16_t num_glyphs);
// Among the strikes holding the glyph, in table order: the first, replaced
// by a later one of ppem 0, or while the chosen one is not the target size
// and lies below it or further above it than the later strike's ppem.
const strike* find_strike(const std::vector<strike>& strikes, uint16_t glyph, uint16_t target_ppem);
binary::read_result<std::optional<glyph_data>> glyph(const strike& s, uint16_t glyph);
bitmap_glyph to_bitmap_glyph(const glyph_data& g, const strike& s);

}  // namespace zelvar::glyphery::bitmap::sbix

namespace zelvar::glyphery::svg {

// gzip documents unpack to at most this.
constexpr size_t document_cap = 64u << 20;

struct document_record {
  uint16_t start_glyph_id = 0, end_glyph_id = 0;
  uint32_t offset = 0, length = 0;
  static constexpr size_t size = 12;
  static document_record decode(const uint8_t* p) {
    return {binary::be16(p), binary::be16(p + 2), binary::be32(p + 4), binary::be32(p + 8)};
  }
};

struct svg_table {
  binary::read_scope table;
  size_t list_offset = 0;
  binary::read_array<document_record> records;
};

struct document {
  std::span<const uint8_t> bytes;
  uint16_t first_glyph = 0, last_glyph = 0;
};

binary::read_result<svg_table> read_svg(binary::read_scope table);
binary::read_result<std::optional<document>> find_document(const svg_table& t, uint16_t glyph);
// gzip data (1F 8B 08) unpacked, other data copied.
binary::read_result<std::vector<uint8_t>> document_bytes(const document& d);

}  // namespace zelvar::glyphery::svg
