#pragma once
// Small fonts made by hand for the bridge's tests: the tables a font object
// needs, a cmap of chosen records and a name table, put together as an sfnt
// file whose tables the test can replace or leave out.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../glyphery/builder.h"
#include "fonts/fontcode/font_object.h"

namespace zelvar::fontcode::test {

using glyphery::test::bytes_builder;
using glyphery::test::table_list;

// A format 12 subtable mapping each code to its glyph.
std::vector<uint8_t> format12(const std::map<uint32_t, uint16_t>& map);
// A format 0 subtable (Mac Roman codes).
std::vector<uint8_t> format0(const std::map<uint8_t, uint8_t>& map);
struct cmap_record {
  uint16_t platform, encoding;
  std::vector<uint8_t> subtable;
};
std::vector<uint8_t> make_cmap(const std::vector<cmap_record>& records);

std::vector<uint8_t> make_maxp(uint16_t num_glyphs);
std::vector<uint8_t> make_hhea(int16_t ascender, int16_t descender, int16_t line_gap, uint16_t num_h_metrics);
// One long metric per advance, then left side bearings up to num_glyphs.
std::vector<uint8_t> make_hmtx(const std::vector<uint16_t>& advances, uint16_t num_glyphs);
struct os2_fields {
  uint16_t version = 4, weight = 400, width = 5, fs_type = 0, fs_selection = 0, first_char = 0x20;
  uint8_t panose0 = 0, panose3 = 0;
  uint32_t range1 = 0;
  int16_t typo_ascender = 0, typo_descender = 0, typo_line_gap = 0, cap_height = 0;
};
std::vector<uint8_t> make_os2(const os2_fields& f);
struct name_entry {
  uint16_t platform, encoding, language, id;
  std::vector<uint8_t> text;  // as stored
};
std::vector<uint8_t> utf16be(const std::u16string& s);
std::vector<uint8_t> make_name(const std::vector<name_entry>& entries);
std::vector<uint8_t> make_post(int32_t italic_angle, int16_t underline_position, int16_t underline_thickness,
                               uint32_t fixed_pitch);

// head, hhea, hmtx (advances 500 + 10 * glyph), maxp (8 glyphs), a Unicode
// cmap mapping A-C to glyphs 1-3, name (family "Test Sans"), OS/2, post.
table_list basic_tables();
void set_table(table_list& tables, const std::string& tag, std::vector<uint8_t> bytes);
void drop_table(table_list& tables, const std::string& tag);
std::vector<uint8_t> sfnt(const table_list& tables);
// A font object of the tables; the test fails when it cannot be made.
std::unique_ptr<font_object> open(const table_list& tables);

}  // namespace zelvar::fontcode::test
