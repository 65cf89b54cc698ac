#pragma once
// The cmap table: its encoding records, subtables of formats 0, 2, 4, 6, 10
// and 12, code lookups and the glyph-to-code reverse map. A subtable is a
// view on the font bytes; nothing is decoded beyond its header and the
// extents of its arrays until a code is looked up.
//
// lookup() scans segments and groups in file order, the first match winning.
// cmap_index answers the same questions for many codes: it splits the
// segments or groups once into disjoint pieces that keep the first-match
// answer, so a lookup is a short search instead of a scan of the table.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::cmap {

struct encoding_record {
  uint16_t platform_id = 0;
  uint16_t encoding_id = 0;
  uint32_t offset = 0;
  static constexpr size_t size = 8;
  static encoding_record decode(const uint8_t* p) {
    return {binary::be16(p), binary::be16(p + 2), binary::be32(p + 4)};
  }
};

struct cmap {
  binary::read_scope scope;  // the whole cmap table: subtable offsets count from it
  binary::read_array<encoding_record> encoding_records;

  std::optional<encoding_record> record_for_platform(uint16_t platform) const;
  std::optional<encoding_record> record_for_encoding(uint16_t platform, uint16_t encoding) const;
};

struct sub_header {
  uint16_t first_code = 0;
  uint16_t entry_count = 0;
  int16_t id_delta = 0;
  uint16_t id_range_offset = 0;
  static constexpr size_t size = 8;
  static sub_header decode(const uint8_t* p) {
    return {binary::be16(p), binary::be16(p + 2), static_cast<int16_t>(binary::be16(p + 4)),
            binary::be16(p + 6)};
  }
  bool contains(uint8_t byte) const {
    return byte >= first_code && byte < static_cast<uint16_t>(first_code + entry_count);
  }
};

struct format0 {
  uint16_t language = 0;
  binary::read_array<uint8_t> glyph_id_array;
};

struct format2 {
  uint16_t language = 0;
  binary::read_array<uint16_t> sub_header_keys;
  binary::read_array<sub_header> sub_headers;
  binary::read_scope sub_headers_scope;  // from the first sub-header to the end of the data
  // The glyph index array of sub-header i: bad_eof when it does not fit.
  binary::read_result<binary::read_array<uint16_t>> glyph_array(size_t i) const;
};

struct format4 {
  uint16_t language = 0;
  binary::read_array_or_vec<uint16_t> end_codes;
  binary::read_array_or_vec<uint16_t> start_codes;
  binary::read_array_or_vec<int16_t> id_deltas;
  binary::read_array_or_vec<uint16_t> id_range_offsets;
  binary::read_array_or_vec<uint16_t> glyph_id_array;
  // The number of segments a lookup may visit (every array has an item).
  size_t segment_count() const;
  // The glyph that segment i gives the code (which it must contain).
  binary::read_result<uint16_t> segment_glyph(size_t i, uint32_t code) const;
};

struct format6 {
  uint16_t language = 0;
  uint16_t first_code = 0;
  binary::read_array<uint16_t> glyph_id_array;
};

struct format10 {
  uint32_t language = 0;
  uint32_t start_char_code = 0;
  binary::read_array<uint16_t> glyph_id_array;
};

struct sequential_map_group {
  uint32_t start_char_code = 0;
  uint32_t end_char_code = 0;
  uint32_t start_glyph_id = 0;
  static constexpr size_t size = 12;
  static sequential_map_group decode(const uint8_t* p) {
    return {binary::be32(p), binary::be32(p + 4), binary::be32(p + 8)};
  }
};

struct format12 {
  uint32_t language = 0;
  binary::read_array<sequential_map_group> groups;
};

// A glyph id, no mapping, or a read error.
using lookup_result = binary::read_result<std::optional<uint16_t>>;
using reverse_map = std::unordered_map<uint16_t, uint32_t>;
using mapping_sink = std::function<void(uint32_t code, uint16_t glyph)>;

struct cmap_subtable {
  std::variant<format0, format2, format4, format6, format10, format12> table;

  lookup_result lookup(uint32_t code) const;
  // For each glyph the first code mapping to it, in the subtable's natural
  // order; limit_exceeded after more codes than Unicode holds.
  binary::read_result<reverse_map> glyph_to_code_map() const;
  // Every (code, glyph) pair in the same order and with the same limit,
  // glyph 0 included.
  binary::read_result<void> mappings(const mapping_sink& sink) const;
};

struct format4_calculator {
  uint16_t seg_count = 0;
  uint16_t seg_count_x2() const;
  uint16_t search_range() const;
  uint16_t entry_selector() const;
  uint16_t range_shift() const;
};

binary::read_result<cmap> read_cmap(binary::read_cursor& c);
binary::read_result<cmap_subtable> read_cmap_subtable(binary::read_cursor& c);
// The subtable of a record: its offset taken on the cmap window.
binary::read_result<cmap_subtable> read_record_subtable(const cmap& table, const encoding_record& r);

// The glyph_id_array index of a code at distance d from segment i's start.
binary::read_result<size_t> format4_glyph_index(size_t segment, uint16_t id_range_offset,
                                                uint32_t distance, size_t seg_count);

// First-match answers of a format 4 or 12 subtable over disjoint pieces; the
// other formats are indexed by nature and answer through the subtable.
class cmap_index {
 public:
  explicit cmap_index(const cmap_subtable& subtable);
  lookup_result lookup(uint32_t code) const;

 private:
  struct piece {
    uint32_t first;
    uint32_t last;
    uint32_t source;  // segment or group index
  };
  const piece* find(uint32_t code) const;
  cmap_subtable subtable_;  // a view: the font bytes must outlive the index
  std::vector<piece> pieces_;
  std::vector<uint32_t> block_start_;  // first piece reaching each 256-code block
};

}  // namespace zelvar::glyphery::cmap
