/*
 * Checks the parsers of head, hhea, hmtx, maxp, name and OS/2 against tables built field by field,
 * often changing one field of a valid table so that a single rule is at stake. Some readers depend
 * on facts from outside their bytes: hmtx needs the glyph count and the number of long metrics,
 * and OS/2 needs its length, which together with the version decides the groups it has. The name
 * tests go on to choose the best string among several records.
 */
#include <gtest/gtest.h>

#include "builder.h"
#include "fonts/glyphery/tables.h"

namespace zelvar::glyphery::tables {
namespace {

using binary::read_cursor;
using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

// Nullopt means success, so EXPECT_FALSE(error_of(...)) below asserts that a table was accepted.
template <class F>
std::optional<read_error> error_of(const std::vector<uint8_t>& bytes, F read) {
  read_cursor c = read_scope(bytes).cursor();
  auto r = read(c);
  return r.ok() ? std::nullopt : std::optional(r.error());
}

TEST(Head, MagicLocaFormatLengthAndUnitsPerEm) {
  auto head = test::make_head(2048, 1);
  read_cursor c = read_scope(head).cursor();
  auto h = read_head(c);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->units_per_em, 2048);
  EXPECT_EQ(h->loca_format, index_to_loc_format::long_offsets);
  EXPECT_EQ(h->x_min, -10);
  EXPECT_TRUE(h->is_bold() && h->is_italic());

  // Flips each bit of the magic number in bytes 12 to 15, one at a time: bit 9, for example, is
  // mask 2 in byte 13.
  for (int bit = 0; bit < 32; ++bit) {
    auto bad = head;
    bad[12 + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_EQ(error_of(bad, read_head), read_error::bad_value) << bit;
  }
  // Loca formats are 0 and 1, so 2 is refused.
  EXPECT_EQ(error_of(test::make_head(1000, 2), read_head), read_error::bad_value);
  auto short_head = head;
  short_head.pop_back();
  EXPECT_EQ(error_of(short_head, read_head), read_error::bad_eof);
  // Every metric is divided by the units per em.
  EXPECT_EQ(error_of(test::make_head(0), read_head), read_error::bad_value);
}

std::vector<uint8_t> make_hhea(unsigned major, unsigned minor, unsigned format = 0) {
  bytes_builder b;
  // The 36 bytes of the table: version, ascender 800, descender 0xFF38 (-200 as a signed value),
  // line gap 90, widest advance 1000, 20 zero bytes, the metric format and the long metric count.
  b.u16(major).u16(minor).u16(800).u16(0xFF38).u16(90).u16(1000).zeros(12).zeros(8).u16(format).u16(3);
  return b.b;
}

TEST(Hhea, Versions) {
  // The minor version is not held to one value, as 0x5000 and 0x1000 both pass, but major version
  // 2 is refused.
  auto bytes = make_hhea(1, 0x5000);
  read_cursor c = read_scope(bytes).cursor();
  auto h = read_hhea(c);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->descender, -200);
  EXPECT_EQ(h->num_h_metrics, 3);
  EXPECT_FALSE(error_of(make_hhea(1, 0x1000), read_hhea)) << "a vhea of version 1.1";
  EXPECT_EQ(error_of(make_hhea(2, 0), read_hhea), read_error::bad_value);
  EXPECT_EQ(error_of(make_hhea(1, 0, 1), read_hhea), read_error::bad_value);
}

TEST(Hmtx, LongMetricsAndBearings) {
  bytes_builder b;
  for (unsigned k = 0; k < 5; ++k) b.u16(100 * (k + 1)).u16(k);
  read_cursor c = b.scope().cursor();
  // Three long metrics take 12 of the 20 bytes, and the other 5 - 3 = 2 glyphs have a bearing
  // each.
  auto three_of_five = read_hmtx(c, 5, 3);
  ASSERT_TRUE(three_of_five.ok());
  EXPECT_EQ(three_of_five->left_side_bearings.len(), 2u);
  // Glyphs past the long metrics repeat the last advance, 300. With no long metrics there is
  // nothing to repeat, and even glyph 0 gives bad_index.
  EXPECT_EQ(three_of_five->horizontal_advance(10, 3).value(), 300);
  EXPECT_EQ(three_of_five->horizontal_advance(0, 0).error(), read_error::bad_index);
  read_cursor d = b.scope().cursor();
  // There are more long metrics than glyphs here, so the bearing count must stop at 0, as 3 - 5
  // would wrap.
  auto five_of_three = read_hmtx(d, 3, 5);
  ASSERT_TRUE(five_of_three.ok());
  EXPECT_EQ(five_of_three->left_side_bearings.len(), 0u);

  // The raw-bytes reader: 10 glyphs, 3 long metrics.
  bytes_builder raw;
  for (unsigned k = 0; k < 3; ++k) raw.u16(10 + k).u16(0);
  // Seven bearings of two bytes complete the 26 bytes that 10 glyphs need.
  raw.zeros(14);
  EXPECT_EQ(advance_width(10, 3, raw.scope(), 7).value(), 12);
  // Glyph 12 is past the 10 glyphs and gets advance 0, not an error.
  EXPECT_EQ(advance_width(10, 3, raw.scope(), 12).value(), 0);
  // Without two of its bytes the table is refused as a whole, although glyph 1's own advance is
  // still there.
  EXPECT_EQ(advance_width(10, 3, raw.scope().offset(2), 1).error(), read_error::bad_eof);
  EXPECT_EQ(advance_width(10, 0, raw.scope(), 1).error(), read_error::bad_index);
}

TEST(Maxp, Versions) {
  bytes_builder half;
  half.u32(0x00005000).u16(42);
  read_cursor c = half.scope().cursor();
  auto m = read_maxp(c);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->num_glyphs, 42);
  EXPECT_FALSE(m->version1_sub_table);
  bytes_builder one;
  // Version 1.0 has 26 bytes after the glyph count, so 25 are one too few. Version 0.5 above ends
  // with the count.
  one.u32(0x00010000).u16(42).zeros(25);
  EXPECT_EQ(error_of(one.b, read_maxp), read_error::bad_eof);
  one.zeros(1);
  EXPECT_FALSE(error_of(one.b, read_maxp));
}

TEST(Name, FormatsAndStorage) {
  bytes_builder f0;
  // The storage offset 500 is far past the 18 bytes of this table. It still reads, with empty
  // storage.
  f0.u16(0).u16(1).u16(500).u16(3).u16(1).u16(0x409).u16(1).u16(0).u16(0);
  read_cursor c = f0.scope().cursor();
  auto n = read_name(c);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n->string_storage.size(), 0u);
  EXPECT_EQ(n->name_records.len(), 1u);
  bytes_builder f1;
  // Six header bytes, a count and one 4-byte language tag record make 12, so the storage starts
  // exactly at the end.
  f1.u16(1).u16(0).u16(12).u16(1).u16(4).u16(0);
  read_cursor d = f1.scope().cursor();
  auto n1 = read_name(d);
  ASSERT_TRUE(n1.ok());
  EXPECT_EQ(n1->lang_tag_records.len(), 1u);
  bytes_builder f2;
  f2.u16(2).u16(0).u16(6);
  EXPECT_EQ(error_of(f2.b, read_name), read_error::bad_value);
}

// A name table of (platform, encoding, language, name id, text bytes) records.
std::vector<uint8_t> make_name(const std::vector<std::tuple<int, int, int, int, std::vector<uint8_t>>>& recs) {
  bytes_builder h, storage;
  h.u16(0).u16(static_cast<unsigned>(recs.size())).u16(static_cast<unsigned>(6 + 12 * recs.size()));
  for (const auto& [p, e, l, id, text] : recs) {
    // The text's offset is the storage size before the text is added, so the record has to be
    // written first.
    h.u16(p).u16(e).u16(l).u16(id).u16(static_cast<unsigned>(text.size())).u16(static_cast<unsigned>(storage.size()));
    storage.raw(text);
  }
  return h.raw(storage.b).b;
}

std::vector<uint8_t> utf16(std::u16string s) {
  bytes_builder b;
  // Code units are written unchecked, which lets a test store an unpaired surrogate.
  for (char16_t c : s) b.u16(c);
  return b.b;
}

TEST(Name, BestStringOfAnId) {
  std::vector<uint8_t> mac = {'M', 'a', 'c', 0xA5};
  auto best = [](const std::vector<uint8_t>& t, int id) { return string_for_id(read_scope(t), static_cast<uint16_t>(id)); };
  // The Windows record wins although it comes later. In t2 language 0x409 beats 0x407, and in t3
  // equal records keep the first.
  auto t1 = make_name({{1, 0, 0, 1, mac}, {3, 1, 0x409, 1, utf16(u"Win")}});
  EXPECT_EQ(best(t1, 1).value(), "Win");
  auto t2 = make_name({{3, 1, 0x407, 1, utf16(u"De")}, {3, 1, 0x409, 1, utf16(u"En")}});
  EXPECT_EQ(best(t2, 1).value(), "En");
  auto t3 = make_name({{3, 10, 0, 4, utf16(u"first")}, {3, 10, 0, 4, utf16(u"second")}});
  EXPECT_EQ(best(t3, 4).value(), "first");
  // An unpaired surrogate is passed over; the earlier, lower-scored text stays.
  auto t4 = make_name({{1, 0, 0, 2, mac}, {3, 1, 0x409, 2, utf16(u"x\xD800")}});
  EXPECT_EQ(best(t4, 2).value(), "Mac\xE2\x80\xA2");
  EXPECT_EQ(best(t4, 9).value(), std::nullopt);
  EXPECT_EQ(best(make_name({{7, 0, 0, 1, mac}}), 1).value(), std::nullopt);
  // Texts outside the storage end the search, whatever their platform.
  auto out = make_name({{7, 0, 0, 1, mac}});
  // After the 6-byte header, byte 10 of the record begins its offset field, and one further is the
  // low byte.
  out[6 + 10 + 1] = 9;  // offset 9 of a 4-byte storage
  EXPECT_EQ(best(out, 1).error(), read_error::bad_offset);
  // Offset 2 is inside the storage, but four bytes from there run two past its end.
  out[6 + 10 + 1] = 2;
  EXPECT_EQ(best(out, 1).error(), read_error::bad_eof);
}

TEST(Os2, GroupsByLengthAndVersion) {
  auto make = [](unsigned version, size_t length) {
    bytes_builder b;
    // fs_type sits at byte 8, after the version and six bytes. The length must be at least 10, or
    // the subtraction wraps.
    b.u16(version).zeros(6).u16(5).zeros(length - 10);
    return b.b;
  };
  auto v0_78 = make(0, 78);
  auto o = read_os2(read_scope(v0_78), v0_78.size());
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o->fs_type, 5);
  EXPECT_TRUE(o->tail);
  auto v0_68 = make(0, 68);
  // Version 0 may end at 68 bytes, and then the tail is left out without an error.
  EXPECT_FALSE(read_os2(read_scope(v0_68), 68)->tail);
  auto v1 = make(1, 86);
  EXPECT_TRUE(read_os2(read_scope(v1), 86)->v1);
  auto v4 = make(4, 96);
  auto o4 = read_os2(read_scope(v4), 96);
  ASSERT_TRUE(o4.ok());
  EXPECT_TRUE(o4->v2 && !o4->v5);
  // Version 5 needs more than the 96 bytes that satisfy version 4. A group the version demands is
  // not optional, so this is an error.
  auto v5 = make(5, 96);
  EXPECT_EQ(read_os2(read_scope(v5), 96).error(), read_error::bad_eof);
}

}  // namespace
}  // namespace zelvar::glyphery::tables
