/*
 * Turns plain values into the big-endian bytes of single font tables, collects them in an editable
 * list and opens that list as a font. A test starts from the basic list, replaces or drops the
 * tables it is about, and then either takes the file bytes or goes on to a font object. Offsets
 * and lengths inside a table are worked out by its builder. Counts shared between tables are not:
 * the glyph count of maxp, the metric count of hhea and the entries of hmtx are passed separately,
 * so a test can make them disagree on purpose and must otherwise keep them in step.
 */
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
#include <gtest/gtest.h>

#include "fonts/fontcode/font_object.h"

namespace zelvar::fontcode::test {

using glyphery::test::bytes_builder;
using glyphery::test::table_list;

struct cmap_record {
  uint16_t platform, encoding;
  std::vector<uint8_t> subtable;
};

// The OS/2 values a test may vary; make_os2 fills in the others. cap_height reaches the file from
// version 2 on, so with a lower version it is silently left out.
struct os2_fields {
  uint16_t version = 4, weight = 400, width = 5, fs_type = 0, fs_selection = 0, first_char = 0x20;
  uint8_t panose0 = 0, panose3 = 0;
  uint32_t range1 = 0;
  int16_t typo_ascender = 0, typo_descender = 0, typo_line_gap = 0, cap_height = 0;
};

struct name_entry {
  uint16_t platform, encoding, language, id;
  std::vector<uint8_t> text;  // as stored
};


// Each character gets a group of its own with equal start and end, so three characters take 16 +
// 12 * 3 = 52 bytes. The std::map keeps the groups in ascending order, as format 12 requires.
inline std::vector<uint8_t> format12(const std::map<uint32_t, uint16_t>& map) {
  bytes_builder b;
  b.u16(12).u16(0).u32(static_cast<uint32_t>(16 + 12 * map.size())).u32(0).u32(static_cast<uint32_t>(map.size()));
  for (auto [c, g] : map) b.u32(c).u32(c).u32(g);
  return b.b;
}

// The length 262 is a 6-byte header and one glyph byte for each of the 256 codes; codes not in the
// map stay at glyph 0.
inline std::vector<uint8_t> format0(const std::map<uint8_t, uint8_t>& map) {
  bytes_builder b;
  b.u16(0).u16(262).u16(0);
  std::vector<uint8_t> glyphs(256, 0);
  for (auto [c, g] : map) glyphs[c] = g;
  b.raw(glyphs);
  return b.b;
}

inline std::vector<uint8_t> make_cmap(const std::vector<cmap_record>& records) {
  bytes_builder b;
  b.u16(0).u16(static_cast<unsigned>(records.size()));
  // Subtables follow the 4-byte header and the 8-byte records, and their offsets count from the
  // start of the table: with one record the subtable lies at 12. The second loop must keep the
  // order of the first, or the offsets would point at the wrong subtable.
  uint32_t offset = static_cast<uint32_t>(4 + 8 * records.size());
  for (const auto& r : records) {
    b.u16(r.platform).u16(r.encoding).u32(offset);
    offset += static_cast<uint32_t>(r.subtable.size());
  }
  for (const auto& r : records) b.raw(r.subtable);
  return b.b;
}

// Version 0.5, which ends after the glyph count and makes a table of six bytes.
inline std::vector<uint8_t> make_maxp(uint16_t num_glyphs) {
  bytes_builder b;
  b.u32(0x00005000).u16(num_glyphs);
  return b.b;
}

// vhea has the same layout, so the tests use this for vertical metrics as well.
inline std::vector<uint8_t> make_hhea(int16_t ascender, int16_t descender, int16_t line_gap, uint16_t num_h_metrics) {
  bytes_builder b;
  b.u32(0x00010000).u16(static_cast<uint16_t>(ascender)).u16(static_cast<uint16_t>(descender));
  b.u16(static_cast<uint16_t>(line_gap)).u16(1000).zeros(22).u16(num_h_metrics);
  return b.b;
}

// Glyphs beyond the listed advances get a side bearing but no advance of their own, and share the
// last one listed. Three advances for 8 glyphs give 3 * 4 + 5 * 2 = 22 bytes.
inline std::vector<uint8_t> make_hmtx(const std::vector<uint16_t>& advances, uint16_t num_glyphs) {
  bytes_builder b;
  for (uint16_t a : advances) b.u16(a).u16(0);
  for (size_t i = advances.size(); i < num_glyphs; ++i) b.u16(0);
  return b.b;
}

inline std::vector<uint8_t> make_os2(const os2_fields& f) {
  bytes_builder b;
  b.u16(f.version).u16(0).u16(f.weight).u16(f.width).u16(f.fs_type).zeros(22);
  b.u8(f.panose0).zeros(2).u8(f.panose3).zeros(6);
  b.u32(f.range1).u32(0).u32(0).u32(0).tag("TEST").u16(f.fs_selection).u16(f.first_char).u16(0xFFFF);
  b.u16(static_cast<uint16_t>(f.typo_ascender)).u16(static_cast<uint16_t>(f.typo_descender));
  b.u16(static_cast<uint16_t>(f.typo_line_gap)).u16(0).u16(0);
  // The table grows with its version: 78 bytes for version 0, 86 for version 1 and 96 from version
  // 2 on.
  if (f.version >= 1) b.u32(0).u32(0);
  if (f.version >= 2) b.u16(0).u16(static_cast<uint16_t>(f.cap_height)).u16(0).u16(0).u16(0);
  return b.b;
}

// Writes the code units as they are, so a NUL or a surrogate goes into the name text unchanged.
inline std::vector<uint8_t> utf16be(const std::u16string& s) {
  bytes_builder b;
  for (char16_t c : s) b.u16(c);
  return b.b;
}

inline std::vector<uint8_t> make_name(const std::vector<name_entry>& entries) {
  bytes_builder b;
  // The third number is where the texts begin, after 6 bytes of header and 12 for each record. The
  // offsets in the records count from there, which is why offset starts at 0.
  b.u16(0).u16(static_cast<unsigned>(entries.size())).u16(static_cast<unsigned>(6 + 12 * entries.size()));
  unsigned offset = 0;
  for (const auto& e : entries) {
    b.u16(e.platform).u16(e.encoding).u16(e.language).u16(e.id).u16(static_cast<unsigned>(e.text.size())).u16(offset);
    offset += static_cast<unsigned>(e.text.size());
  }
  for (const auto& e : entries) b.raw(e.text);
  return b.b;
}

inline std::vector<uint8_t> make_post(int32_t italic_angle, int16_t underline_position, int16_t underline_thickness,
                               uint32_t fixed_pitch) {
  bytes_builder b;
  // Version 3 stores no glyph names. The angle is 16.16 fixed point, so -12 degrees is passed as
  // -12 << 16.
  b.u32(0x00030000).u32(static_cast<uint32_t>(italic_angle)).u16(static_cast<uint16_t>(underline_position));
  b.u16(static_cast<uint16_t>(underline_thickness)).u32(fixed_pitch).zeros(16);
  return b.b;
}

// glyf (empty), head, hhea, hmtx (advances 500 + 10 * glyph), maxp (8 glyphs), a Unicode
// cmap mapping A-C to glyphs 1-3, name (family "Test Sans"), OS/2, post.
inline table_list basic_tables() {
  return {
      {"OS/2", make_os2({})},
      {"cmap", make_cmap({{3, 1, format12({{'A', 1}, {'B', 2}, {'C', 3}})}})},
      {"glyf", {}},
      {"head", glyphery::test::make_head(1000)},
      {"hhea", make_hhea(800, -200, 90, 8)},
      {"hmtx", make_hmtx({500, 510, 520, 530, 540, 550, 560, 570}, 8)},
      {"maxp", make_maxp(8)},
      {"name", make_name({{3, 1, 0x409, 1, utf16be(u"Test Sans")}})},
      {"post", make_post(0, -100, 50, 0)},
  };
}

// Replaces the table in its place or appends it, so a tag is not listed twice. Passing empty bytes
// leaves an empty table in the list, which is not the same as drop_table.
inline void set_table(table_list& tables, const std::string& tag, std::vector<uint8_t> bytes) {
  for (auto& [t, b] : tables)
    if (t == tag) {
      b = std::move(bytes);
      return;
    }
  tables.emplace_back(tag, std::move(bytes));
}

inline void drop_table(table_list& tables, const std::string& tag) {
  std::erase_if(tables, [&](const auto& e) { return e.first == tag; });
}

inline std::vector<uint8_t> sfnt(const table_list& tables) { return glyphery::test::make_sfnt(tables); }

// A failure is recorded with EXPECT and answered with null, so the calling test keeps running
// unless it asserts on the result.
inline std::unique_ptr<font_object> open(const table_list& tables) {
  auto bytes = sfnt(tables);
  auto source = font_tables_new(bytes, 0);
  EXPECT_NE(source, nullptr);
  if (!source) return nullptr;
  auto f = font_new(std::move(source));
  EXPECT_TRUE(f.ok()) << (f ? "" : f.message());
  if (!f) return nullptr;
  return std::move(f).value();
}

}  // namespace zelvar::fontcode::test
