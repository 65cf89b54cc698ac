/*
 * Checks how character mappings are turned into cmap subtables: how format 4 segments are cut,
 * which subtable and encoding record a plane gets, and when format 12 groups join. Mappings made
 * by bmp go through build_format4 or build_cmap, and the resulting fields are compared with exact
 * values. They are then looked up again, with map_glyph on the built structure or, after writing,
 * through the font's own cmap reader, so that both layout and meaning are covered.
 */
#include <gtest/gtest.h>

#include "fonts/glyphery/cmap.h"
#include "fonts/subset/cmap_subset.h"

namespace zelvar::glyphery::tables::cmap::subset {
namespace {

using u16s = std::vector<uint16_t>;

// The plane also picks the key type: symbol_char for divine_plane, unicode_char for the others,
// Mac Roman included. A code given twice keeps its later glyph.
cmap_mappings bmp(std::vector<std::pair<char32_t, uint16_t>> pairs,
                  character_plane plane = character_plane::basic_multilingual_plane) {
  cmap_mappings m;
  m.plane = plane;
  for (auto [c, g] : pairs) {
    if (plane == character_plane::divine_plane)
      m.mappings[font::symbol_char{c}] = g;
    else
      m.mappings[font::unicode_char{c}] = g;
  }
  return m;
}

TEST(subset_cmap, format4_segments) {
  struct row {
    const char* what;
    std::vector<std::pair<char32_t, uint16_t>> pairs;
    u16s starts, ends, deltas, range_offsets, glyphs;
  };
  // Deltas are added modulo 65536: 0x100 + 0xFF01 gives glyph 1. The closing 0xFFFF segment has
  // delta 1 and so maps to glyph 0. A range offset counts bytes from its own slot: with two
  // segments, the first slot is 4 bytes before the glyph array. Filled gaps hold glyph 0 there.
  const std::vector<row> rows = {
      {"a consecutive run", {{0x100, 1}, {0x101, 2}, {0x102, 3}}, {0x100, 0xFFFF}, {0x102, 0xFFFF}, {0xFF01, 1}, {0, 0}, {}},
      {"one missing code filled", {{0x100, 7}, {0x102, 9}}, {0x100, 0xFFFF}, {0x102, 0xFFFF}, {0, 1}, {4, 0}, {7, 0, 9}},
      {"four missing codes split",
       {{0x100, 7}, {0x105, 9}},
       {0x100, 0x105, 0xFFFF},
       {0x100, 0x105, 0xFFFF},
       {static_cast<uint16_t>(7 - 0x100), static_cast<uint16_t>(9 - 0x105), 1},
       {0, 0, 0},
       {}},
      {"a run of four closes at a gap",
       {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}, {0x15, 5}},
       {0x10, 0x15, 0xFFFF},
       {0x13, 0x15, 0xFFFF},
       {static_cast<uint16_t>(1 - 0x10), static_cast<uint16_t>(5 - 0x15), 1},
       {0, 0, 0},
       {}},
      {"a run of three is filled",
       {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x14, 5}},
       {0x10, 0xFFFF},
       {0x14, 0xFFFF},
       {0, 1},
       {4, 0},
       {1, 2, 3, 0, 5}},
      {"adjacent codes, glyphs not adjacent", {{0x20, 9}, {0x21, 4}}, {0x20, 0xFFFF}, {0x21, 0xFFFF}, {0, 1}, {4, 0}, {9, 4}},
  };
  for (const row& r : rows) {
    auto f = build_format4(bmp(r.pairs));
    ASSERT_TRUE(f) << r.what;
    EXPECT_EQ(f->start_codes, r.starts) << r.what;
    EXPECT_EQ(f->end_codes, r.ends) << r.what;
    EXPECT_EQ(f->id_deltas, r.deltas) << r.what;
    EXPECT_EQ(f->id_range_offsets, r.range_offsets) << r.what;
    EXPECT_EQ(f->glyph_id_array, r.glyphs) << r.what;
    owned_cmap_subtable s = *f;
    for (auto [c, g] : r.pairs) EXPECT_EQ(**map_glyph(s, c), g) << r.what;
  }
}

TEST(subset_cmap, the_plane_chooses_the_subtable) {
  struct row {
    cmap_mappings m;
    uint16_t platform, encoding;
    size_t variant;
  };
  // The last number is the place of the subtable's type in the owned_cmap_subtable variant; 4, for
  // example, is owned_format12. An empty mapping still yields one record.
  const std::vector<row> rows = {
      {cmap_mappings{}, 1, 0, 0},
      {bmp({{0x41, 3}, {0xE9, 4}}, character_plane::mac_roman), 1, 0, 0},
      // A new id above 255 does not fit format 0: a format 6 range keeps it whole.
      {bmp({{0x41, 3}, {0xE9, 300}}, character_plane::mac_roman), 1, 0, 2},
      {bmp({{0x41, 3}, {0x4E00, 4}}), 0, 3, 1},
      {bmp({{0xF020, 3}}, character_plane::divine_plane), 3, 0, 1},
      {bmp({{0x41, 3}, {0x1F600, 4}}, character_plane::astral_plane), 0, 4, 4},
  };
  for (const row& r : rows) {
    auto c = build_cmap(r.m);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->encoding_records.size(), 1u);
    const auto& rec = c->encoding_records[0];
    EXPECT_EQ(rec.platform_id, r.platform);
    EXPECT_EQ(rec.encoding_id, r.encoding);
    EXPECT_EQ(rec.sub_table.index(), r.variant);
    // Written and read back by the font reader, every mapping holds.
    binary::write_buffer out;
    ASSERT_TRUE(write_owned_cmap(out, *c));
    auto bytes = std::move(out).take();
    binary::read_cursor cur(binary::read_scope{bytes});
    auto read = glyphery::cmap::read_cmap(cur);
    ASSERT_TRUE(read);
    auto st = glyphery::cmap::read_record_subtable(*read, read->encoding_records[0]);
    ASSERT_TRUE(st);
    for (const auto& [ch, g] : r.m.mappings) {
      uint32_t code = std::visit([](auto v) -> uint32_t {
        if constexpr (std::is_same_v<decltype(v), font::unicode_char>) return v.c; else return v.code;
      }, ch);
      if (r.platform == 1) code = code == 0xE9 ? 0x8E : code;  // é is Mac Roman 0x8E
      EXPECT_EQ(st->lookup(code)->value_or(0), g) << code;
    }
  }
  owned_format12 groups;
  // The second code of the group would be glyph 0xFFFF + 1, which no 16-bit glyph id can hold. A
  // code too large for format 4 is an error too, while format 0 just reports no glyph for 256.
  groups.groups = {{0x1F600, 0x1F601, 0xFFFF}};
  EXPECT_EQ(map_glyph(groups, 0x1F601).error(), binary::read_error::bad_value);
  EXPECT_EQ(map_glyph(owned_format4{}, 0x10000).error(), binary::read_error::bad_value);
  EXPECT_FALSE(*map_glyph(owned_format0{}, 256));
}

TEST(subset_cmap, astral_groups_need_adjacent_codes_and_glyphs) {
  auto c = build_cmap(bmp({{0xFFFF, 4}, {0x10000, 5}, {0x10002, 6}, {0x10003, 8}}, character_plane::astral_plane));
  const auto& f = std::get<owned_format12>(c->encoding_records[0].sub_table);
  // 0xFFFF and 0x10000 join, as code and glyph both rise by one. At 0x10002 the code jumps, at
  // 0x10003 the glyph does, so each starts a group.
  ASSERT_EQ(f.groups.size(), 3u);
  EXPECT_EQ(f.groups[0].end_char_code, 0x10000u);
}

}  // namespace
}  // namespace zelvar::glyphery::tables::cmap::subset
