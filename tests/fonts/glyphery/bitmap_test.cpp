/*
 * Builds small bitmap and SVG font tables byte by byte and checks what their readers select,
 * return and refuse. For CBLC, control runs from read_cblc to a strike and its index subtable,
 * then through lookup_glyph with the CBDT data to to_bitmap_glyph; sbix follows a similar path,
 * and SVG goes from glyph to document to plain bytes. Failures come back as read_error codes, and
 * an absent image is an empty value, not an error. The tests keep the source bytes in named
 * variables while they use the tables parsed from them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "builder.h"
#include "fonts/glyphery/cbdt.h"
#include "fonts/glyphery/sbix.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery::bitmap {
namespace {

using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

// One strike for make_cblc. The offsets need one entry more than there are glyphs, as an image
// runs from its own offset to the next: glyphs 1 to 3 take four entries. Changing the range means
// changing the offsets too.
struct strike_spec {
  unsigned ppem, depth;
  unsigned index_format = 3, image_format = 1;
  unsigned first = 1, last = 3;
  std::vector<unsigned> offsets = {0, 0, 7, 7};  // format 3: glyph 1 empty, glyph 2 has 7 bytes
};

// A CBLC with one index subtable per strike, its records and subtables after the size records.
std::vector<uint8_t> make_cblc(const std::vector<strike_spec>& strikes) {
  bytes_builder b;
  b.u16(3).u16(0).u32(static_cast<uint32_t>(strikes.size()));
  // File offset of the first strike's array, after an 8-byte header and 48 bytes per size record:
  // 104 for two strikes. It then grows by each array's size, so the arrays must be appended in the
  // same order.
  size_t at = 8 + 48 * strikes.size();
  std::vector<bytes_builder> arrays;
  for (const auto& s : strikes) {
    bytes_builder a;
    // The 8 is counted from the start of this array and skips its single 8-byte record. The 4 on
    // the next line is where image data starts in CBDT, just past that table's header.
    a.u16(s.first).u16(s.last).u32(8);
    a.u16(s.index_format).u16(s.image_format).u32(4);
    for (unsigned o : s.offsets) s.index_format == 3 ? a.u16(o) : a.u32(o);
    b.u32(static_cast<uint32_t>(at)).u32(0).u32(1).u32(0).zeros(24);
    b.u16(s.first).u16(s.last).u8(s.ppem).u8(s.ppem).u8(s.depth).u8(1);
    at += a.size();
    arrays.push_back(a);
  }
  for (const auto& a : arrays) b.raw(a.b);
  return b.b;
}

cbdt::cblc_table read(const std::vector<uint8_t>& b) { return cbdt::read_cblc(read_scope(b)).value(); }

TEST(Cbdt, StrikeChoice) {
  // The chosen value is an index into the strikes. For target 30, 40 beats 20 in either order; for
  // 50, the largest strike, 40, is taken. With 10, 12, 30 and 25 against 20, the nearest larger
  // one, 25, wins. At equal size the later strike wins in both orders, and a depth above the
  // maximum rules a strike out.
  struct row {
    std::vector<std::pair<unsigned, unsigned>> strikes;  // ppem, depth
    unsigned target, max_depth;
    std::optional<size_t> chosen;
  } rows[] = {
      {{{20, 8}, {40, 8}}, 30, 32, 1},  {{{40, 8}, {20, 8}}, 30, 32, 0}, {{{20, 8}, {40, 8}}, 50, 32, 1},
      {{{20, 8}, {20, 32}}, 20, 32, 1}, {{{20, 32}, {20, 8}}, 20, 32, 1}, {{{20, 32}}, 20, 8, std::nullopt},
      {{{10, 8}, {12, 8}, {30, 8}, {25, 8}}, 20, 32, 3},
  };
  for (const row& r : rows) {
    std::vector<strike_spec> specs;
    for (auto [ppem, depth] : r.strikes) specs.push_back({ppem, depth});
    auto bytes = make_cblc(specs);
    auto t = read(bytes);
    auto c = cbdt::find_strike(t, 2, static_cast<uint8_t>(r.target), static_cast<uint8_t>(r.max_depth));
    EXPECT_EQ(c ? std::optional(c->strike) : std::nullopt, r.chosen) << r.target;
  }
}

TEST(Cbdt, LocationErrors) {
  auto version = make_cblc({{20, 8}});
  // Byte 1 is the low half of the big-endian major version, so this changes 3 to 1.
  version[1] = 1;
  EXPECT_EQ(cbdt::read_cblc(read_scope(version)).error(), read_error::bad_version);
  auto depth = make_cblc({{20, 3}});
  EXPECT_EQ(cbdt::read_cblc(read_scope(depth)).error(), read_error::bad_value);
  strike_spec backwards{20, 8};
  backwards.first = 5;
  backwards.last = 3;
  auto b = make_cblc({backwards});
  EXPECT_EQ(cbdt::read_cblc(read_scope(b)).error(), read_error::bad_value) << "a range ending before it starts";
  strike_spec image{20, 8};
  image.image_format = 3;
  auto i = make_cblc({image});
  EXPECT_EQ(cbdt::read_cblc(read_scope(i)).error(), read_error::bad_value);
}

TEST(Cbdt, StrikesSharingOneRecordArrayAreRefused) {
  // Every strike points at the same 100 records, each naming one small
  // subtable: far more records in all than the table has room for.
  constexpr uint32_t strikes = 4, records = 100;
  bytes_builder b;
  b.u16(3).u16(0).u32(strikes);
  uint32_t array_at = 8 + 48 * strikes;
  for (uint32_t i = 0; i < strikes; ++i) {
    b.u32(array_at).u32(0).u32(records).u32(0).zeros(24);
    b.u16(1).u16(3).u8(20).u8(20).u8(8).u8(1);
  }
  // Every record's offset is 8 * 100 = 800, just past the array, so all of them name the one
  // subtable below. The four strikes claim 400 records in a table of 1016 bytes.
  for (uint32_t k = 0; k < records; ++k) b.u16(1).u16(3).u32(8 * records);
  b.u16(3).u16(1).u32(4).u16(0).u16(0).u16(7).u16(7);
  EXPECT_EQ(cbdt::read_cblc(read_scope(b.b)).error(), read_error::limit_exceeded);
}

TEST(Cbdt, GlyphImages) {
  auto loc = make_cblc({{20, 1}});
  auto t = read(loc);
  // Data: 4 header bytes, then glyph 2: small metrics (2 high, 10 wide) and 2 bytes of bits.
  bytes_builder data;
  // Offsets 0, 0, 7, 7 from data offset 4 give glyph 2 bytes 4 to 10: five of metrics, then two of
  // bits.
  data.u16(3).u16(0).u8(2).u8(10).u8(1).u8(2).u8(11).u8(0xFF).u8(0xF0);
  auto d = cbdt::read_cbdt(data.scope()).value();
  const auto& sub = t.strikes[0].subtables[0];
  EXPECT_EQ(cbdt::lookup_glyph(sub, 1, d).value(), std::nullopt) << "equal offsets: no image";
  // Glyph 4 is outside the subtable's range of 1 to 3, which is an error, unlike a glyph in range
  // that has no image.
  EXPECT_EQ(cbdt::lookup_glyph(sub, 4, d).error(), read_error::bad_index);
  auto g = cbdt::lookup_glyph(sub, 2, d).value();
  ASSERT_TRUE(g);
  auto bitmap = cbdt::to_bitmap_glyph(*g, t.strikes[0].info);
  ASSERT_TRUE(bitmap.ok());
  const auto& raw = std::get<raw_bitmap>(bitmap->image);
  EXPECT_EQ(raw.rows, (std::vector<uint8_t>{0xFF, 0xF0})) << "byte-aligned data as stored";
  const auto& m = std::get<embedded_metrics>(bitmap->metrics);
  ASSERT_TRUE(m.hori);
  EXPECT_EQ(m.hori->origin_offset_y, 0);
  EXPECT_FALSE(m.vert);

  // Bit-aligned: 10 pixels of 1 bit, 2 rows, from 20 bits.
  auto rows = cbdt::unpack_bit_aligned(std::vector<uint8_t>{0xFF, 0xFF, 0xF0}, 10, 2, 1);
  // Rows are packed without gaps in the input but start on a byte in the output. Each row's ten
  // set bits become 0xFF, 0xC0, with six zero bits of padding. Two input bytes hold 16 of the 20
  // bits needed, hence the error below.
  EXPECT_EQ(rows.value(), (std::vector<uint8_t>{0xFF, 0xC0, 0xFF, 0xC0}));
  EXPECT_EQ(cbdt::unpack_bit_aligned(std::vector<uint8_t>{0xFF, 0xFF}, 10, 2, 1).error(), read_error::bad_eof);
  // Pixels are four bytes long, so a length of 7 ends inside one. The conversion works in place,
  // swapping the first and third bytes and keeping the fourth.
  std::vector<uint8_t> seven(7);
  EXPECT_EQ(cbdt::bgra_to_rgba(seven).error(), read_error::bad_eof);
  std::vector<uint8_t> pixel = {1, 2, 3, 4};
  ASSERT_TRUE(cbdt::bgra_to_rgba(pixel).ok());
  EXPECT_EQ(pixel, (std::vector<uint8_t>{3, 2, 1, 4}));
}

TEST(Cbdt, PngAndCompositeFormats) {
  strike_spec png{20, 32};
  png.image_format = 17;
  auto loc = make_cblc({png});
  auto t = read(loc);
  bytes_builder data;
  data.u16(3).u16(0).zeros(5).u32(9).u8(1).u8(2);  // says 9 bytes of PNG, holds 2
  data.b.resize(4 + 7 + 4);
  auto d = cbdt::read_cbdt(data.scope()).value();
  auto sub = t.strikes[0].subtables[0];
  sub.offsets16 = binary::read_array<uint16_t>();
  bytes_builder offs;
  // Glyph 2 needs 11 bytes here: five of metrics, four of PNG length and two of data. The default
  // offsets would give it 7, so the array is replaced, and the stated length of 9 then exceeds the
  // 2 bytes left.
  offs.u16(0).u16(0).u16(11).u16(11);
  sub.offsets16 = offs.scope().cursor().array<uint16_t>(4);
  sub.image_data_offset = 4;
  EXPECT_EQ(cbdt::lookup_glyph(sub, 2, d).error(), read_error::bad_eof);
  cbdt::glyph_bitmap_data composite;
  composite.format = 8;
  composite.small = small_glyph_metrics{};
  EXPECT_EQ(cbdt::to_bitmap_glyph(composite, t.strikes[0].info).error(), read_error::not_implemented);
}

// Each strike has 4 bytes of size and resolution, the offsets, then one 9-byte glyph record: two
// origin offsets, a four-letter type and one data byte. Glyph offsets count from the start of the
// strike, so callers must allow for the length of their own offset array.
std::vector<uint8_t> make_sbix(const std::vector<std::vector<uint32_t>>& strikes, const char* type) {
  bytes_builder b;
  b.u16(1).u16(0).u32(static_cast<uint32_t>(strikes.size()));
  uint32_t at = 8 + 4 * static_cast<uint32_t>(strikes.size());
  std::vector<bytes_builder> bodies;
  for (const auto& offsets : strikes) {
    bytes_builder s;
    s.u16(20).u16(72);
    for (uint32_t o : offsets) s.u32(o);
    s.u16(1).u16(2).tag(type).u8(0x89);
    b.u32(at);
    at += static_cast<uint32_t>(s.size());
    bodies.push_back(s);
  }
  for (const auto& s : bodies) b.raw(s.b);
  return b.b;
}

TEST(Sbix, StrikesAndGlyphs) {
  // Two glyphs: glyph 0 empty, glyph 1 the 9 bytes after the offsets (at 4 + 3 * 4 = 16).
  auto bytes = make_sbix({{16, 16, 16}, {16, 16, 25}}, "dupe");
  auto strikes = sbix::read_sbix(read_scope(bytes), 2).value();
  ASSERT_EQ(strikes.size(), 2u);
  EXPECT_EQ(sbix::find_strike(strikes, 1, 20), &strikes[1]) << "the strike that holds the glyph";
  EXPECT_EQ(sbix::find_strike(strikes, 0, 20), nullptr);
  EXPECT_EQ(sbix::glyph(strikes[1], 0).value(), std::nullopt);
  auto g = sbix::glyph(strikes[1], 1).value();
  ASSERT_TRUE(g);
  auto b = sbix::to_bitmap_glyph(*g, strikes[1]);
  const auto& image = std::get<encoded_image>(b.image);
  // An unrecognised type is no error: the image is marked unknown and keeps its tag and data for
  // the caller.
  EXPECT_EQ(image.kind, image_kind::unknown);
  EXPECT_EQ(image.graphic_type, tag::make("dupe"));
  EXPECT_EQ(image.data, std::vector<uint8_t>{0x89});
  // Ending at 22 leaves the glyph 6 bytes, fewer than the 8 that its origin offsets and type take
  // up.
  auto short_glyph = make_sbix({{16, 16, 22}}, "png ");
  auto s2 = sbix::read_sbix(read_scope(short_glyph), 2).value();
  EXPECT_EQ(sbix::glyph(s2[0], 1).error(), read_error::bad_eof);
  auto v2 = bytes;
  v2[1] = 2;
  EXPECT_EQ(sbix::read_sbix(read_scope(v2), 2).error(), read_error::bad_value);
  // Nine glyphs need ten offsets, 44 bytes with the strike's header. The second strike starts at
  // byte 41 of 66, so its offsets run past the end.
  EXPECT_EQ(sbix::read_sbix(read_scope(bytes), 9).error(), read_error::bad_eof);
}

std::vector<uint8_t> gzip(const std::string& s) {
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip wrapper instead of its own header.
  deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(s.size() + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
  z.avail_in = static_cast<uInt>(s.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Svg, DocumentsByGlyph) {
  std::string doc = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  auto packed = gzip(doc);
  bytes_builder b;
  b.u16(0).u32(10).u32(0);
  // Document offsets count from the start of the document list: 2 bytes of count and three 12-byte
  // records put the first document at 38. The second record covers glyphs 6 to 9 with the gzip
  // copy, and the third points far beyond the table.
  b.u16(3).u16(5).u16(5).u32(2 + 36).u32(static_cast<uint32_t>(doc.size()));
  b.u16(6).u16(9).u32(2 + 36 + static_cast<uint32_t>(doc.size())).u32(static_cast<uint32_t>(packed.size()));
  b.u16(20).u16(20).u32(5000).u32(10);
  b.raw(std::vector<uint8_t>(doc.begin(), doc.end())).raw(packed);
  auto t = svg::read_svg(b.scope()).value();
  EXPECT_EQ(svg::find_document(t, 4).value(), std::nullopt);
  auto d5 = svg::find_document(t, 5).value();
  ASSERT_TRUE(d5);
  EXPECT_EQ(d5->first_glyph, 5);
  auto plain = svg::document_bytes(*d5).value();
  EXPECT_EQ(std::string(plain.begin(), plain.end()), doc);
  auto d7 = svg::find_document(t, 7).value();
  auto unpacked = svg::document_bytes(*d7).value();
  EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), doc);
  // The bad third record didn't stop read_svg or the lookups of other glyphs. Its offset is
  // reported when a glyph it covers is asked for.
  EXPECT_EQ(svg::find_document(t, 20).error(), read_error::bad_offset);
  auto broken = *d7;
  // Twelve bytes hold the 10-byte gzip header and the first two of the compressed data, so the
  // stream is recognised but can't be completed.
  std::vector<uint8_t> damaged(packed.begin(), packed.begin() + 12);
  broken.bytes = damaged;
  EXPECT_EQ(svg::document_bytes(broken).error(), read_error::compression_error);
}

}  // namespace
}  // namespace zelvar::glyphery::bitmap
