/*
 * Checks the reading and writing of loca and glyf on tables small enough to be laid out byte by
 * byte in each test. A builder writes the big-endian input, the loca offsets cut glyf into
 * records, and a record is parsed on demand or by reading one glyph directly. Malformed input is
 * expected to give a particular read error. The writing test goes the other way and reads its own
 * output back.
 */
#include <gtest/gtest.h>

#include "builder.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/write.h"

namespace zelvar::glyphery::tables::glyf {
namespace {

using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

// For input known to be well formed, as the result is unwrapped at once. Short entries hold half
// the byte offset.
loca_table short_loca(const bytes_builder& b, uint16_t glyphs) {
  return read_loca(b.scope(), glyphs, index_to_loc_format::short_offsets).value();
}

TEST(Loca, FormatsAndLengths) {
  bytes_builder b;
  // The same four bytes serve several readings. As short entries the second is 0x8000 * 2 =
  // 0x10000, which no longer fits 16 bits; two glyphs would need three entries, or 6 bytes; as one
  // long entry they are 0x00008000.
  b.u16(0).u16(0x8000);
  auto l = short_loca(b, 1);
  EXPECT_EQ(l.offset(1), 0x10000u);
  EXPECT_EQ(read_loca(b.scope(), 2, index_to_loc_format::short_offsets).error(), read_error::bad_eof);
  EXPECT_EQ(read_loca(b.scope(), 0, index_to_loc_format::long_offsets).value().offsets(),
            std::vector<uint32_t>{0x8000});
  // Zero glyphs leave a single offset, which marks out no glyph at all.
  std::vector<uint8_t> glyf(8);
  EXPECT_EQ(read_glyf_table(read_scope(glyf), short_loca(b, 0)).error(), read_error::bad_index);
}

TEST(Glyf, RecordKindsAndSpanErrors) {
  bytes_builder glyf;
  glyf.u16(0).zeros(8).u16(0).u16(0);  // 14 bytes: a glyph with no contours and no instructions
  // Static, so the lambda can reach it without a capture.
  static std::vector<std::string> warnings;
  set_warning_sink([](std::string_view m) { warnings.emplace_back(m); });
  struct row {
    std::vector<unsigned> offsets;  // in bytes, written as short entries
    std::optional<read_error> error;
  } rows[] = {
      {{100, 100}, std::nullopt},  // equal offsets past the end: an empty glyph
      {{0, 14, 12}, read_error::bad_offset},
      {{0, 14, 14, 16, 18}, read_error::bad_offset},
      {{0, 14, 20}, read_error::bad_offset},
      {{0, 2}, std::nullopt},
      {{0, 18}, std::nullopt},  // past the end: parsed from what remains, with a warning
  };
  for (const row& r : rows) {
    bytes_builder loca;
    for (unsigned o : r.offsets) loca.u16(o / 2);
    // n offsets bound n - 1 glyphs, hence the size less one. Byte offsets in the rows must be even
    // to survive the halving.
    auto t = read_glyf_table(glyf.scope(), short_loca(loca, static_cast<uint16_t>(r.offsets.size() - 1)));
    EXPECT_EQ(t.ok(), !r.error) << r.offsets.back();
    if (r.error && !t.ok()) {
      EXPECT_EQ(t.error(), *r.error);
    }
  }
  // The last row above has already warned, so the list is emptied before one warning is expected.
  warnings.clear();
  bytes_builder loca;
  // Entry 9 means byte 18, past the 14 bytes of glyf, but the glyph starts inside them. It is
  // parsed at once, so the record holds a glyph.
  loca.u16(0).u16(9);
  auto t = read_glyf_table(glyf.scope(), short_loca(loca, 1));
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(std::holds_alternative<glyph>(t->records[0].r));
  EXPECT_EQ(warnings, std::vector<std::string>{"glyph length out of bounds, trying to parse"});
  set_warning_sink(nullptr);
  bytes_builder one;
  // A span of one byte is too short even for the 16-bit contour count.
  one.u32(0).u32(1);
  auto long_loca = read_loca(one.scope(), 1, index_to_loc_format::long_offsets).value();
  EXPECT_EQ(read_glyf_table(glyf.scope(), long_loca).error(), read_error::bad_eof);
}

TEST(Glyf, SimpleGlyphs) {
  // Three points; the first flag repeats 5 more times, overshooting to 6 flags.
  bytes_builder g;
  // One contour ending at point 2, the box -1, -2, 3, 4 and two instruction bytes. Flag 0xC9 has
  // the on-curve bit, the repeat bit and two high bits that are dropped; with no short or same
  // bits set, each delta takes 16 bits.
  g.u16(1).u16(0xFFFF).u16(0xFFFE).u16(3).u16(4).u16(2).u16(2).u8(0xAA).u8(0xAA).u8(0xC9).u8(0x05);
  for (int i = 0; i < 6; ++i) g.u16(i == 0 ? 0x7FFF : 1);  // x: wraps past 32767
  // Each y delta is -1, so the six points run from -1 down to -6.
  for (int i = 0; i < 6; ++i) g.u16(0xFFFF);
  auto r = read_glyph(g.scope());
  ASSERT_TRUE(r.ok());
  const auto& s = std::get<simple_glyph>(r->data);
  EXPECT_EQ(s.instructions.size(), 2u);
  EXPECT_EQ(s.flags, std::vector<uint8_t>(6, 0x09)) << "0xC9 keeps its low six bits";
  ASSERT_EQ(s.coordinates.size(), 6u);
  EXPECT_EQ(s.coordinates[1].x, -32768);
  EXPECT_EQ(s.coordinates[5].y, -6);
  EXPECT_EQ(r->box.x_min, -1);
  EXPECT_EQ(r->box.y_min, -2);
  EXPECT_EQ(bounding_box_from_points(s.coordinates), (bounding_box{-32768, 32767, -6, -1}));
  EXPECT_EQ(bounding_box_from_points({}), bounding_box{});

  bytes_builder none;
  none.u16(0).zeros(8).u16(1).u8(0x42);
  auto z = read_glyph(none.scope());
  ASSERT_TRUE(z.ok());
  EXPECT_TRUE(std::get<simple_glyph>(z->data).coordinates.empty());
  bytes_builder flags_ff;
  // One point with every flag bit set: the repeat count is 0, and the short bits make each delta a
  // single byte. 0xFF is cut to 0x3F.
  flags_ff.u16(1).zeros(8).u16(0).u16(0).u8(0xFF).u8(0).u8(1).u8(1);
  auto f = read_glyph(flags_ff.scope());
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(std::get<simple_glyph>(f->data).flags, std::vector<uint8_t>{0x3F});
  bytes_builder cut;
  // Flag 0x00 asks for two 16-bit deltas, but the data ends here.
  cut.u16(1).zeros(8).u16(0).u16(0).u8(0x00);
  EXPECT_EQ(read_glyph(cut.scope()).error(), read_error::bad_eof);
}

TEST(Glyf, CompositeGlyphs) {
  bytes_builder g;
  g.u16(0xFFFE).zeros(8);
  g.u16(0xFFFF & ~0x0040 & ~0x0080).u16(4).u16(0xFFF0).u16(7).u16(0x4000);  // words, xy, scale (two-by-two ignored)
  // The xy bit is clear, so the byte arguments are point numbers and read as unsigned. The scales
  // are 2.14 fixed point: 0x2000 is 0.5 and 0xC000 is -1.0, or -16384 as stored.
  g.u16(0x0100 | 0x0020 | 0x0040).u16(5).u8(1).u8(2).u16(0x2000).u16(0xC000);  // instructions on a middle one
  g.u16(0x0080).u16(6).u8(0xFF).u8(3).u16(1).u16(2).u16(3).u16(4);
  // Two instruction bytes follow the last component, and they are read although that component
  // lacks the instructions bit.
  g.u16(2).u8(0xB0).u8(0x01);
  auto r = read_glyph(g.scope());
  ASSERT_TRUE(r.ok());
  const auto& c = std::get<composite_data>(r->data);
  ASSERT_EQ(c.glyphs.size(), 3u);
  // 0xFF3F becomes 0x1F2F: bit 0x0010 and the top three bits are dropped.
  EXPECT_EQ(c.glyphs[0].flags, 0x1FEF & ~0x0040 & ~0x0080);
  EXPECT_EQ(c.glyphs[0].argument1.value(), -16);
  EXPECT_TRUE(std::holds_alternative<scale_one>(*c.glyphs[0].scale));
  EXPECT_EQ(c.glyphs[1].argument1.kind, argument_kind::u8);
  EXPECT_EQ(std::get<scale_xy>(*c.glyphs[1].scale).y_scale, -16384);
  EXPECT_EQ(c.glyphs[2].argument1.value(), 255);
  EXPECT_EQ(std::get<scale_matrix>(*c.glyphs[2].scale).m[1][0], 3);
  EXPECT_EQ(c.instructions.size(), 2u);
}

TEST(Glyf, LazyParsing) {
  bytes_builder glyf;
  glyf.u16(0xFFFF).zeros(8).u16(0).u16(3);  // a composite cut short
  glyf.u16(0).zeros(8).u16(0);
  bytes_builder loca;
  // Halved offsets for bytes 0, 14, 26 and 26: the cut composite, a glyph without contours and an
  // empty glyph.
  loca.u16(0).u16(7).u16(13).u16(13);
  auto t = read_glyf_table(glyf.scope(), short_loca(loca, 3));
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(record_is_composite(t->records[0]));
  EXPECT_EQ(get_parsed_glyph(*t, 0).error(), read_error::bad_eof);
  // A failed parse leaves the record unparsed, while a successful one replaces it with the glyph,
  // as record 1 shows below.
  EXPECT_TRUE(std::holds_alternative<present_record>(t->records[0].r));
  auto g = get_parsed_glyph(*t, 1);
  ASSERT_TRUE(g.ok() && *g);
  EXPECT_TRUE(std::holds_alternative<glyph>(t->records[1].r));
  EXPECT_EQ(get_parsed_glyph(*t, 2).value(), nullptr);
  EXPECT_EQ(get_parsed_glyph(*t, 3).error(), read_error::bad_index);
}

TEST(GlyfWrite, OffsetsPaddingAndFlags) {
  std::vector<uint8_t> five(5, 1), seven(7, 2);
  glyf_table t;
  t.records = {{present_record{0, read_scope(five)}}, {empty_record{}}, {present_record{0, read_scope(seven)}}};
  binary::write_buffer s;
  auto so = write_glyf(s, t, index_to_loc_format::short_offsets);
  // The short format needs even offsets, so 5 bytes are padded to 6 and 7 to 8, ending at 14. The
  // long format below packs them unpadded to 12.
  EXPECT_EQ(*so, (std::vector<uint32_t>{0, 6, 6, 14}));
  binary::write_buffer sl;
  ASSERT_TRUE(write_loca(sl, *so, index_to_loc_format::short_offsets).ok());
  EXPECT_EQ(std::vector<uint8_t>(sl.view().begin(), sl.view().end()), (std::vector<uint8_t>{0, 0, 0, 3, 0, 3, 0, 7}));
  binary::write_buffer l;
  EXPECT_EQ(*write_glyf(l, t, index_to_loc_format::long_offsets), (std::vector<uint32_t>{0, 5, 5, 12}));
  binary::write_buffer bad;
  // 0x20000 / 2 = 0x10000 does not fit a 16-bit entry.
  EXPECT_FALSE(write_loca(bad, {0, 0x20000}, index_to_loc_format::short_offsets).ok());

  glyph g;
  g.number_of_contours = 1;
  g.data = simple_glyph{{1}, {}, {0x37, 0x01}, {{1, 2}, {0, -1}}};
  glyf_table one;
  one.records = {{g}};
  binary::write_buffer out;
  ASSERT_TRUE(write_glyf(out, one, index_to_loc_format::long_offsets).ok());
  auto v = out.view();
  // Header, one end point, the instruction length, two flags and two points of four bytes each.
  // Flag 0x37 is written as 0x01 because the deltas are stored as full 16-bit words, so its short
  // and same bits must not survive.
  ASSERT_EQ(v.size(), 10u + 2 + 2 + 2 + 8);
  EXPECT_EQ(v[14], 0x01);
  EXPECT_EQ(v[15], 0x01);
  auto back = read_glyph(read_scope(v));
  ASSERT_TRUE(back.ok());
  // Coordinates are absolute in memory and deltas in the file: the second point is stored as -1,
  // -3 and summed back to 0, -1.
  EXPECT_EQ(std::get<simple_glyph>(back->data).coordinates, (std::vector<point>{{1, 2}, {0, -1}}));
  binary::write_buffer empty;
  EXPECT_EQ(*write_glyf(empty, glyf_table{}, index_to_loc_format::short_offsets), std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace zelvar::glyphery::tables::glyf
