/*
 * Reads character maps built byte by byte in the tests and checks the glyphs and errors that come
 * back. The format4 and format12 helpers write a subtable, read_sub or read_error_of parses it,
 * and show turns a lookup result into text for comparison. Lookups run directly on the subtable
 * and, for formats 4 and 12, also through a cmap_index, which must give the same answers. Other
 * tests cover the reverse map from glyph to code, the choice among encoding records and the
 * conversion of codes to characters.
 */
#include <gtest/gtest.h>

#include <random>

#include "builder.h"
#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/font.h"

namespace zelvar::glyphery::cmap {
namespace {

using binary::read_cursor;
using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

// Field values go to the bytes unchecked, so a test can write a reversed range, with end below
// start, or an offset that points outside the glyph array.
struct segment {
  unsigned start, end;
  int delta;
  unsigned range_offset;
};

std::vector<uint8_t> format4(const std::vector<segment>& segs, const std::vector<unsigned>& glyphs = {},
                             int length_adjust = 0) {
  bytes_builder b;
  unsigned n = static_cast<unsigned>(segs.size());
  // The 16 bytes are the 14-byte header and the 2-byte pad after the end codes; a segment adds 8
  // across the four arrays. One segment without glyphs thus declares 24. length_adjust changes
  // this declared length but not the bytes written.
  b.u16(4).u16(16 + 8 * n + 2 * static_cast<unsigned>(glyphs.size()) + length_adjust).u16(0).u16(2 * n).zeros(6);
  for (const segment& s : segs) b.u16(s.end);
  b.u16(0);
  for (const segment& s : segs) b.u16(s.start);
  // Deltas are stored modulo 65536: -3 becomes 0xFFFD, and adding that to a glyph number wraps to
  // the same result as subtracting 3.
  for (const segment& s : segs) b.u16(static_cast<unsigned>(s.delta) & 0xFFFF);
  for (const segment& s : segs) b.u16(s.range_offset);
  for (unsigned g : glyphs) b.u16(g);
  return b.b;
}

std::vector<uint8_t> format12(const std::vector<std::array<uint32_t, 3>>& groups) {
  bytes_builder b;
  // The header takes 16 bytes and a group 12, so one group declares a length of 28.
  b.u16(12).u16(0).u32(16 + 12 * static_cast<uint32_t>(groups.size())).u32(0).u32(static_cast<uint32_t>(groups.size()));
  for (auto g : groups) b.u32(g[0]).u32(g[1]).u32(g[2]);
  return b.b;
}

// A failed read is recorded as a test failure and yields a default subtable, so the calling test
// goes on. Callers keep the bytes in a variable for as long as they use the result.
cmap_subtable read_sub(const std::vector<uint8_t>& bytes) {
  read_cursor c = read_scope(bytes).cursor();
  auto s = read_cmap_subtable(c);
  EXPECT_TRUE(s.ok());
  return s.ok() ? *s : cmap_subtable{};
}

// An empty result means the subtable was accepted, which is what the EXPECT_FALSE checks rely on.
std::optional<read_error> read_error_of(const std::vector<uint8_t>& bytes) {
  read_cursor c = read_scope(bytes).cursor();
  auto s = read_cmap_subtable(c);
  return s.ok() ? std::nullopt : std::optional(s.error());
}

// Lookup results as text, so that glyphs, misses and errors compare in one table.
std::string show(const lookup_result& r) {
  // The outer test separates a failed lookup from a successful one; the inner test separates a
  // code without a mapping from a mapped one. Glyph 0 prints as "0", distinct from "none".
  if (!r) return std::string(binary::debug_name(r.error()));
  if (!*r) return "none";
  return std::to_string(**r);
}

TEST(Cmap, HeaderAndSubtableErrors) {
  bytes_builder v1;
  v1.u16(1).u16(0);
  read_cursor c = v1.scope().cursor();
  EXPECT_EQ(read_cmap(c).error(), read_error::bad_value);
  bytes_builder empty;
  empty.u16(0).u16(0);
  read_cursor e = empty.scope().cursor();
  auto t = read_cmap(e);
  ASSERT_TRUE(t.ok());
  EXPECT_FALSE(font::choose_cmap_encoding(*t));

  bytes_builder f0;
  // Format 0 needs 262 bytes, 6 of header and 256 glyph numbers. All of them are present here, so
  // the declared 261 alone causes the error.
  f0.u16(0).u16(261).u16(0).zeros(256);
  EXPECT_EQ(read_error_of(f0.b), read_error::bad_value);
  f0.b[3] = 6;  // length 262
  EXPECT_FALSE(read_error_of(f0.b));
  for (unsigned f : {13u, 14u, 3u}) {
    bytes_builder b;
    b.u16(f).zeros(20);
    EXPECT_EQ(read_error_of(b.b), read_error::bad_version) << f;
  }
  auto odd = format4({{0x41, 0x42, 0, 0}});
  // Byte 7 is the low half of the doubled segment count. It goes from 2 to 7, and an odd value
  // can't be twice a count.
  odd[7] = 7;
  EXPECT_EQ(read_error_of(odd), read_error::bad_value);
  // Declares 27 bytes where 24 are written.
  EXPECT_EQ(read_error_of(format4({{0x41, 0x42, 0, 0}}, {}, 3)), read_error::bad_value);
  EXPECT_FALSE(read_error_of(format4({{0x41, 0x42, 0, 0}}, {})));
  auto f12 = format12({{1, 2, 3}});
  // Byte 3 is the low half of the reserved field after the format number, which must be zero.
  f12[3] = 1;
  EXPECT_EQ(read_error_of(f12), read_error::bad_value);

  // A record pointing past the table reads as a header and fails as a subtable.
  bytes_builder past;
  // The table is 12 bytes long, far short of the offset 400.
  past.u16(0).u16(1).u16(3).u16(1).u32(400);
  read_cursor p = past.scope().cursor();
  auto pt = read_cmap(p);
  ASSERT_TRUE(pt.ok());
  EXPECT_EQ(read_record_subtable(*pt, pt->encoding_records[0]).error(), read_error::bad_eof);
}

TEST(Cmap, Format0And4Lookups) {
  bytes_builder f0;
  f0.u16(0).u16(262).u16(0);
  for (unsigned i = 0; i < 256; ++i) f0.u8(i ^ 0xFF);
  auto s0 = read_sub(f0.b);
  EXPECT_EQ(show(s0.lookup(255)), "0");
  EXPECT_EQ(show(s0.lookup(256)), "none");

  // Segment 2 reads the glyph array: entries 0, 0, 5, 0xFFFF at codes 0x60..0x63.
  auto bytes4 = format4({{0x41, 0x45, 2, 0}, {0x50, 0x50, 0, 0xFFFF}, {0x60, 0x60, 0, 10},
                         {0x61, 0x61, 7, 10}, {0x62, 0x63, -3, 10}, {0x70, 0x70, 0, 2}, {0xFFFF, 0xFFFF, 1, 0}},
                        {0, 0, 5, 0xFFFF});
  // Range offsets count bytes from their own field. For 0x62, segment 4 of 7 has 3 words left to
  // the array, so offset 10 (5 words) reaches entry 2, and 5 - 3 = 2. For 0x63, entry 3 gives
  // 0xFFFF - 3 = 65532. Segment 0x50 has offset 0xFFFF and is answered by its delta alone. Code
  // 0xFFFF plus delta 1 wraps to 0.
  auto s4 = read_sub(bytes4);
  struct row {
    uint32_t code;
    const char* expected;
  } rows[] = {
      {0x41, "67"},      {0x46, "none"},     {0x50, "80"},   {0x60, "0"},         {0x61, "7"},
      {0x62, "2"},       {0x63, "65532"},    {0xFFFF, "0"},  {0x10000, "BadValue"},
      {0x70, "BadIndex"},  // the range offset points back into the segment arrays
  };
  for (const row& r : rows) EXPECT_EQ(show(s4.lookup(r.code)), r.expected) << r.code;
  // The index must repeat the subtable's answers, errors included.
  cmap_index index(s4);
  for (const row& r : rows) EXPECT_EQ(show(index.lookup(r.code)), r.expected) << r.code;
}

TEST(Cmap, Format2Lookups) {
  bytes_builder b;
  b.u16(2).u16(0).u16(0);
  // A key is eight times the sub-header number, so lead byte 0x81 uses sub-header 1 and 0x82 uses
  // 2. Key 0 marks a single-byte code.
  for (unsigned k = 0; k < 256; ++k) b.u16(k == 0x81 ? 8 : (k == 0x82 ? 16 : 0));
  // Sub-header 0: single bytes 0x20..0x7F; 1: trail bytes 0x40..0x41; 2: its array lies past the data.
  b.u16(0x20).u16(0x60).u16(0).u16(3 * 8 - 6);
  // The offset field sits at byte 14 of the 24 sub-header bytes. The rest of them and the 0x60
  // glyphs of sub-header 0 are skipped, which lands on the final pair 10, 0.
  b.u16(0x40).u16(2).u16(1).u16(3 * 8 - 14 + 0x60 * 2);
  b.u16(0x40).u16(2).u16(0).u16(4000);
  for (unsigned k = 0; k < 0x60; ++k) b.u16(k + 1);
  b.u16(10).u16(0);
  auto s = read_sub(b.b);
  struct row {
    uint32_t code;
    const char* expected;
  } rows[] = {{0x41, "34"}, {0x10041, "34"}, {0x8140, "11"}, {0x8141, "0"},
              {0x813F, "0"}, {0x8240, "BadEof"}, {0x10, "0"}};
  // 0x41 is entry 0x21 of the first array, which holds 34. 0x8140 reads 10 and adds delta 1, while
  // the stored 0 at 0x8141 stays 0. Codes outside a sub-header's range give glyph 0, not a miss.
  for (const row& r : rows) EXPECT_EQ(show(s.lookup(r.code)), r.expected) << r.code;
  // The walk reaches lead byte 0x82, whose array can't be read, and that error fails the whole
  // map.
  auto m = s.glyph_to_code_map();
  EXPECT_EQ(m.error(), read_error::bad_eof);
}

TEST(Cmap, Format12AndReverseMaps) {
  auto bytes12 = format12({{0x10000, 0x10010, 0xFFF0}, {0x41, 0x42, 0}});
  auto s = read_sub(bytes12);
  // 0xFFF0 + 15 is 65535, the last glyph number; the next code would need 65536, so a lookup
  // reports an error there.
  EXPECT_EQ(show(s.lookup(0x1000F)), "65535");
  EXPECT_EQ(show(s.lookup(0x10010)), "BadValue");
  auto m = s.glyph_to_code_map();
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->at(0), 0x10010u) << "the group wraps to glyph 0 before the later group maps 0x41";
  EXPECT_EQ(m->at(1), 0x42u);
  // Refused are a group of 65536 codes and a start glyph that doesn't fit 16 bits.
  for (auto bad : {format12({{0, 0xFFFF, 0}}), format12({{0, 1, 0x10000}})})
    EXPECT_EQ(read_sub(bad).glyph_to_code_map().error(), read_error::bad_value);

  // The first segment gives glyphs 1 to 3, the second gives glyph 1 again, and the reversed third
  // adds no codes, hence three entries.
  auto bytes4 = format4({{0x41, 0x43, -0x40, 0}, {0x61, 0x61, -0x60, 0}, {0x50, 0x40, 0, 0}});
  auto s4 = read_sub(bytes4);
  auto r4 = s4.glyph_to_code_map();
  ASSERT_TRUE(r4.ok());
  EXPECT_EQ(r4->at(1), 0x41u) << "the first code of two mapping to one glyph";
  EXPECT_EQ(r4->size(), 3u);
}

TEST(Cmap, OverlappingDataEndsWalksAtTheLimit) {
  // One group covers 65535 codes and is acceptable by itself; forty copies add up to 2621400
  // steps, and that total trips the limit.
  std::vector<std::array<uint32_t, 3>> groups(40, {0x100000, 0x10FFFE, 1});
  auto bytes = format12(groups);
  EXPECT_EQ(read_sub(bytes).glyph_to_code_map().error(), read_error::limit_exceeded);
}

TEST(Cmap, IndexKeepsFirstMatchAnswers) {
  // A fixed seed makes a failure repeatable. Segments and groups are left unsorted and
  // overlapping, so the index must preserve which one comes first.
  std::mt19937 rng(26);
  for (int round = 0; round < 40; ++round) {
    std::vector<segment> segs;
    std::vector<std::array<uint32_t, 3>> groups;
    for (int k = 0; k < 30; ++k) {
      unsigned a = rng() % 600, len = rng() % 80;
      int delta = static_cast<int>(rng() % 200) - 100;
      // With 30 segments, offset 60 from segment k lands on glyph entry k. Larger offsets and long
      // segments can run past the 40 glyphs, which brings errors into the comparison.
      unsigned ro = rng() % 3 == 0 ? (rng() % 20) * 2 + 60 : 0;
      // About one end in ten is start - 1, a reversed range; for start 0 it is written as 0xFFFF
      // and covers all 16-bit codes.
      segs.push_back({a, rng() % 10 == 0 ? a - 1 : a + len, delta, ro});
      groups.push_back({a * 300, a * 300 + len * 400, static_cast<uint32_t>(rng() % 70000)});
    }
    std::vector<unsigned> glyphs(40);
    for (unsigned& g : glyphs) g = rng() % 500;
    auto bytes4 = format4(segs, glyphs), bytes12 = format12(groups);
    for (const auto& sub : {read_sub(bytes4), read_sub(bytes12)}) {
      cmap_index index(sub);
      // Segments end by 678 apart from that wrapped case, so codes below 800 are tried one by one;
      // the wide groups are sampled in steps of 97.
      for (uint32_t code = 0; code < 700 * 300; code += (code < 800 ? 1 : 97))
        ASSERT_EQ(show(index.lookup(code)), show(sub.lookup(code))) << round << " " << code;
    }
  }
}

TEST(Cmap, Format4Calculator) {
  // The largest power of two within 39 is 32: range 2 * 32 = 64, selector 5, shift 78 - 64 = 14.
  // Zero segments give the same search range as one.
  format4_calculator c39{39};
  EXPECT_EQ(c39.seg_count_x2(), 78);
  EXPECT_EQ(c39.search_range(), 64);
  EXPECT_EQ(c39.entry_selector(), 5);
  EXPECT_EQ(c39.range_shift(), 14);
  format4_calculator c1{1};
  EXPECT_EQ(c1.search_range(), 2);
  EXPECT_EQ(c1.entry_selector(), 0);
  EXPECT_EQ(c1.range_shift(), 0);
  EXPECT_EQ(format4_calculator{0}.search_range(), 2);
}

// The caller supplies the builder so that it can read the same bytes again. Offsets are all 0
// because these tests look at the records and not at subtables.
cmap cmap_of(const std::vector<std::pair<int, int>>& records, bytes_builder& b) {
  b.u16(0).u16(static_cast<unsigned>(records.size()));
  for (auto [p, e] : records) b.u16(p).u16(e).u32(0);
  read_cursor c = b.scope().cursor();
  return read_cmap(c).value();
}

TEST(Cmap, EncodingPreference) {
  using font::cmap_encoding;
  // In the two-record rows the preferred record comes second, so taking the first one would fail.
  // An empty encoding means no record is usable.
  struct row {
    std::vector<std::pair<int, int>> records;
    std::optional<cmap_encoding> encoding;
    int chosen = 0;
  } rows[] = {
      {{{0, 3}, {3, 1}}, cmap_encoding::unicode, 1},
      {{{3, 1}, {3, 10}}, cmap_encoding::unicode, 1},
      {{{1, 0}, {0, 6}}, cmap_encoding::unicode, 1},
      {{{3, 0}}, cmap_encoding::symbol},
      {{{1, 0}}, cmap_encoding::apple_roman},
      {{{3, 4}}, cmap_encoding::big5},
      {{{3, 2}}, std::nullopt},
  };
  for (const row& r : rows) {
    bytes_builder b;
    cmap t = cmap_of(r.records, b);
    auto chosen = font::choose_cmap_encoding(t);
    ASSERT_EQ(chosen.has_value(), r.encoding.has_value());
    if (!chosen) continue;
    EXPECT_EQ(chosen->encoding, *r.encoding);
    auto want = t.encoding_records[static_cast<size_t>(r.chosen)];
    // The encoding ids differ within each two-record row, so this id is enough to tell which
    // record was picked.
    EXPECT_EQ(font::read_preferred_cmap(b.scope()).value()->record.encoding_id, want.encoding_id);
    EXPECT_EQ(chosen->record.platform_id, want.platform_id);
    EXPECT_EQ(chosen->record.encoding_id, want.encoding_id);
  }
}

TEST(Cmap, CodesAsCharactersAndPlanes) {
  using font::cmap_encoding;
  using font::character;
  using font::symbol_char;
  using font::unicode_char;
  // Surrogates and values above 0x10FFFF are no characters. Apple Roman codes use their low byte,
  // so 0x141 reads as 0x41. In Big5 a lone lead byte such as 0xA4 gives nothing.
  struct row {
    cmap_encoding encoding;
    uint32_t code;
    std::optional<character> expected;
  } rows[] = {
      {cmap_encoding::unicode, 0x10FFFF, unicode_char{0x10FFFF}},
      {cmap_encoding::unicode, 0xDC00, std::nullopt},
      {cmap_encoding::unicode, 0x110000, std::nullopt},
      {cmap_encoding::symbol, 0xF041, symbol_char{0xF041}},
      {cmap_encoding::symbol, 0x41, symbol_char{0x41}},
      {cmap_encoding::apple_roman, 0xA5, unicode_char{0x2022}},
      {cmap_encoding::apple_roman, 0xDB, unicode_char{0xA4}},
      {cmap_encoding::apple_roman, 0x5E, unicode_char{0x5E}},
      {cmap_encoding::apple_roman, 0xF6, unicode_char{0x5E}},
      {cmap_encoding::apple_roman, 0xB9, std::nullopt},
      {cmap_encoding::apple_roman, 0xF0, std::nullopt},
      {cmap_encoding::apple_roman, 0x141, unicode_char{0x41}},
      {cmap_encoding::big5, 0x41, unicode_char{0x41}},
      {cmap_encoding::big5, 0xA440, unicode_char{0x4E00}},
      {cmap_encoding::big5, 0xA4, std::nullopt},
      {cmap_encoding::big5, 0x10000, std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(font::code_to_character(r.code, r.encoding), r.expected) << r.code;

  using font::character_plane;
  EXPECT_EQ(font::classify_character(unicode_char{0x41}), character_plane::mac_roman);
  EXPECT_EQ(font::classify_character(unicode_char{0xE9}), character_plane::mac_roman);
  // Pi agrees with the table above, where 0xB9, its Mac Roman code, gives no character.
  for (char32_t c : {U'\x7F', U'\x3C0', U'\x20AC'})
    EXPECT_EQ(font::classify_character(unicode_char{c}), character_plane::basic_multilingual_plane);
  EXPECT_EQ(font::classify_character(unicode_char{0x1F600}), character_plane::astral_plane);
  EXPECT_EQ(font::classify_character(symbol_char{0x41}), character_plane::divine_plane);
  // Order goes by kind first: the highest Unicode character still sorts before the lowest symbol.
  EXPECT_LT(character(unicode_char{0x10FFFF}), character(symbol_char{0}));
}

TEST(Cmap, DottedCircleCache) {
  font::dotted_circle_cache cache;
  EXPECT_FALSE(cache.get(0x25CC));
  // A put for another character is ignored without an error.
  cache.put(0x41, 3, 0);
  EXPECT_FALSE(cache.get(0x41));
  cache.put(0x25CC, 7, 1);
  EXPECT_EQ(cache.get(0x25CC), std::make_pair(uint16_t{7}, uint8_t{1}));
  // The entry can be set once; a second put throws.
  EXPECT_THROW(cache.put(0x25CC, 8, 1), abort::program_error);
}

}  // namespace
}  // namespace zelvar::glyphery::cmap
