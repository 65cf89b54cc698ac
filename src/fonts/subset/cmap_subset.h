#pragma once
// The cmap of a subset font: one encoding record and one subtable mapping the
// characters the source font mapped to kept glyphs onto the new glyph ids.
// Built in memory from the collected mappings (ordered by character), looked
// up there, and written out as a cmap table.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/write.h"

namespace zelvar::glyphery::tables::cmap::subset {

using font::character;
using font::character_plane;

enum class cmap_target : uint8_t { unrestricted, mac_roman };

struct cmap_mappings {
  std::map<character, uint16_t> mappings;
  character_plane plane = character_plane::mac_roman;
};

struct owned_format0 {
  uint16_t language = 0;
  std::vector<uint8_t> glyph_id_array = std::vector<uint8_t>(256, 0);
};
struct owned_format4 {
  uint16_t language = 0;
  std::vector<uint16_t> end_codes, start_codes, id_deltas, id_range_offsets, glyph_id_array;
};
struct owned_format6 {
  uint16_t language = 0;
  uint16_t first_code = 0;
  std::vector<uint16_t> glyph_id_array;
};
struct owned_format10 {
  uint32_t language = 0;
  uint32_t start_char_code = 0;
  std::vector<uint16_t> glyph_id_array;
};
struct owned_format12 {
  uint32_t language = 0;
  std::vector<glyphery::cmap::sequential_map_group> groups;
};
using owned_cmap_subtable = std::variant<owned_format0, owned_format4, owned_format6, owned_format10, owned_format12>;

struct owned_encoding_record {
  uint16_t platform_id = 0;
  uint16_t encoding_id = 0;
  owned_cmap_subtable sub_table;
};
struct owned_cmap {
  std::vector<owned_encoding_record> encoding_records;
};

// The read subtable decoded into owned arrays; none for format 2.
std::optional<owned_cmap_subtable> to_owned(const glyphery::cmap::cmap_subtable& s);

// The plane picks the subtable: Mac Roman format 0 (1, 0), BMP format 4
// (0, 3), astral format 12 (0, 4), symbol format 4 (3, 0). A Mac Roman glyph
// id above 255, which format 0 cannot hold, makes a (1, 0) format 6 instead.
binary::read_result<owned_cmap> build_cmap(const cmap_mappings& m);
// limit_exceeded when a glyph-array offset would not fit.
binary::read_result<owned_format4> build_format4(const cmap_mappings& m);
// A glyph, none, or bad_value / bad_index for codes a subtable cannot answer.
binary::read_result<std::optional<uint16_t>> map_glyph(const owned_cmap_subtable& s, uint32_t code);
binary::read_result<uint16_t> glyph_id_at(std::span<const uint16_t> array, size_t index);

binary::write_result<std::monostate> write_owned_cmap(binary::write_buffer& out, const owned_cmap& cmap);

}  // namespace zelvar::glyphery::tables::cmap::subset

namespace zelvar::glyphery::subset {

// The source subtable's (character, glyph) pairs for the kept glyphs, in the
// subtable's order, a later pair of a character replacing an earlier one;
// glyph 0 and unkept glyphs are skipped, and with the Mac Roman target every
// character outside Mac Roman. limit_exceeded from 65536 mappings on.
binary::read_result<tables::cmap::subset::cmap_mappings> collect_cmap_mappings(
    const font::chosen_subtable& chosen, std::span<const uint16_t> glyph_ids, tables::cmap::subset::cmap_target target);

}  // namespace zelvar::glyphery::subset
