#pragma once
// Embedded bitmap glyphs of the CBLC/CBDT and EBLC/EBDT tables (one reader
// serves both pairs): strikes by size and bit depth, a glyph's image found
// through the strike's index subtables and decoded into one bitmap_glyph
// record, which the sbix reader produces too.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::bitmap {

struct sbit_line_metrics {
  int8_t ascender = 0, descender = 0;
  uint8_t width_max = 0;
  int8_t caret_slope_numerator = 0, caret_slope_denominator = 0, caret_offset = 0,
         min_origin_sb = 0, min_advance_sb = 0, max_before_bl = 0, min_after_bl = 0, pad1 = 0,
         pad2 = 0;
};

struct small_glyph_metrics {
  uint8_t height = 0, width = 0;
  int8_t bearing_x = 0, bearing_y = 0;
  uint8_t advance = 0;
};

struct big_glyph_metrics {
  uint8_t height = 0, width = 0;
  int8_t hori_bearing_x = 0, hori_bearing_y = 0;
  uint8_t hori_advance = 0;
  int8_t vert_bearing_x = 0, vert_bearing_y = 0;
  uint8_t vert_advance = 0;
};

enum class bit_depth : uint8_t { one = 1, two = 2, four = 4, eight = 8, thirty_two = 32 };

struct bitmap_metrics {
  int16_t origin_offset_x = 0, origin_offset_y = 0;
  uint8_t advance = 0;
  int8_t ascender = 0, descender = 0;
};

struct embedded_metrics {
  uint8_t ppem_x = 0, ppem_y = 0;
  std::optional<bitmap_metrics> hori, vert;
};

struct origin_offset {
  int16_t x = 0, y = 0;
};

enum class image_kind : uint8_t { png, jpeg, tiff, unknown };

struct raw_bitmap {
  uint8_t width = 0, height = 0;
  bit_depth depth = bit_depth::one;
  std::vector<uint8_t> rows;  // byte-aligned rows top to bottom; 32-bit pixels as R, G, B, A
};

struct encoded_image {
  image_kind kind = image_kind::png;
  uint32_t graphic_type = 0;  // the sbix tag, kept for unknown kinds
  std::vector<uint8_t> data;
};

struct bitmap_glyph {
  std::variant<raw_bitmap, encoded_image> image;
  std::variant<origin_offset, embedded_metrics> metrics;  // sbix: origin; CBDT/EBDT: embedded
};

}  // namespace zelvar::glyphery::bitmap

namespace zelvar::glyphery::bitmap::cbdt {

struct bitmap_info {
  sbit_line_metrics hori, vert;
  uint16_t start_glyph_index = 0, end_glyph_index = 0;
  uint8_t ppem_x = 0, ppem_y = 0;
  bit_depth depth = bit_depth::one;
  int8_t flags = 0;
};

struct index_subtable_record {
  uint16_t first_glyph = 0, last_glyph = 0;
  uint32_t offset = 0;
  static constexpr size_t size = 8;
  static index_subtable_record decode(const uint8_t* p) {
    return {binary::be16(p), binary::be16(p + 2), binary::be32(p + 4)};
  }
};

struct glyph_offset_pair {
  uint16_t glyph_id = 0, offset = 0;
  static constexpr size_t size = 4;
  static glyph_offset_pair decode(const uint8_t* p) { return {binary::be16(p), binary::be16(p + 2)}; }
};

struct index_subtable {
  uint16_t first_glyph = 0, last_glyph = 0;
  uint16_t index_format = 0, image_format = 0;
  uint32_t image_data_offset = 0;
  binary::read_array<uint32_t> offsets32;   // format 1
  binary::read_array<uint16_t> offsets16;   // format 3
  binary::read_array<glyph_offset_pair> pairs;  // format 4
  binary::read_array<uint16_t> glyph_ids;   // format 5
  uint32_t image_size = 0;                  // formats 2 and 5
  std::optional<big_glyph_metrics> big_metrics;  // formats 2 and 5
};

struct strike {
  bitmap_info info;
  std::vector<index_subtable> subtables;
};

struct cblc_table {
  uint16_t major_version = 0, minor_version = 0;
  std::vector<strike> strikes;
};

struct cbdt_table {
  uint16_t major_version = 0, minor_version = 0;
  binary::read_scope data;
};

struct glyph_bitmap_data {
  uint16_t format = 0;
  std::optional<small_glyph_metrics> small;
  std::optional<big_glyph_metrics> big;
  std::span<const uint8_t> data;  // bitmap, or PNG data
};

binary::read_result<cblc_table> read_cblc(binary::read_scope table);
binary::read_result<cbdt_table> read_cbdt(binary::read_scope table);

struct strike_choice {
  size_t strike;
  size_t subtable;
};
// The exact size, else the smallest strike above the target, else the
// largest below it; among equal sizes the greater bit depth.
std::optional<strike_choice> find_strike(const cblc_table& t, uint16_t glyph, uint8_t target_ppem,
                                         uint8_t max_bit_depth);
binary::read_result<std::optional<glyph_bitmap_data>> lookup_glyph(const index_subtable& s, uint16_t glyph,
                                                                   const cbdt_table& data);
binary::read_result<bitmap_glyph> to_bitmap_glyph(const glyph_bitmap_data& d, const bitmap_info& strike);

// Bit-aligned rows made byte-aligned: each row's last bits go to the top of
// one more byte.
binary::read_result<std::vector<uint8_t>> unpack_bit_aligned(std::span<const uint8_t> data, size_t width,
                                                             size_t height, unsigned bits_per_pixel);
// B, G, R, A pixels become R, G, B, A; bad_eof when not whole pixels.
binary::read_result<void> bgra_to_rgba(std::vector<uint8_t>& pixels);

}  // namespace zelvar::glyphery::bitmap::cbdt
