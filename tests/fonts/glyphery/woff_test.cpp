/*
 * Checks the two compressed containers, WOFF with a zlib stream per table and WOFF2 with one
 * brotli stream for all tables, and the decompressors below them. The helpers pack real streams
 * but write headers by hand, so a test can state lengths that disagree with the data. WOFF tables
 * are unpacked when asked for. read_woff2_font decodes its stream at once, and new_table_provider
 * then rebuilds the transformed tables of one font. Damage therefore shows at different steps, and
 * the tests pin the step as well as the error.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "builder.h"
#include "fonts/glyphery/decompress.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/woff.h"
#include "fonts/glyphery/woff2.h"

namespace zelvar::glyphery {
namespace {

using binary::read_cursor;
using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& in) {
  // n goes in as the worst-case capacity and comes back as the packed size, to which the buffer is
  // then cut.
  uLongf n = compressBound(in.size());
  std::vector<uint8_t> out(n);
  compress(out.data(), &n, in.data(), in.size());
  out.resize(n);
  return out;
}

// orig_length goes into the directory as given, even when it is not what stored unpacks to. If it
// equals the stored size, the table counts as uncompressed.
struct woff_table {
  std::string tag;
  std::vector<uint8_t> stored;
  uint32_t orig_length;
};

std::vector<uint8_t> make_woff(const std::vector<woff_table>& tables, std::vector<uint8_t> meta = {},
                               uint32_t meta_orig = 0) {
  bytes_builder b;
  // Table data starts after the 44-byte header and 20 bytes per directory entry, and follows
  // without padding.
  uint32_t offset = 44 + 20 * static_cast<uint32_t>(tables.size());
  // The file length and the unpacked font size are written as 0. The tests read such files
  // successfully, so the reader does not hold them against the data.
  b.tag("wOFF").u32(0x00010000).u32(0).u16(static_cast<unsigned>(tables.size())).u16(0).u32(0).u16(1).u16(0);
  // The metadata comes after all tables, so its offset is the sum of their stored sizes past the
  // directory.
  uint32_t meta_offset = offset;
  for (const auto& t : tables) meta_offset += static_cast<uint32_t>(t.stored.size());
  b.u32(meta.empty() ? 0 : meta_offset).u32(static_cast<uint32_t>(meta.size())).u32(meta_orig).u32(0).u32(0);
  for (const auto& t : tables) {
    b.tag(t.tag.c_str()).u32(offset).u32(static_cast<uint32_t>(t.stored.size())).u32(t.orig_length).u32(0);
    offset += static_cast<uint32_t>(t.stored.size());
  }
  for (const auto& t : tables) b.raw(t.stored);
  return b.raw(meta).b;
}

TEST(Woff, HeaderAndDirectory) {
  auto ok = make_woff({});
  auto short_header = ok;
  short_header.resize(43);
  auto reserved = ok;
  // Byte 15 is the low byte of the reserved field, which has to be 0.
  reserved[15] = 1;
  struct row {
    std::vector<uint8_t> bytes;
    read_error error;
  } rows[] = {{short_header, read_error::bad_eof}, {reserved, read_error::bad_value}, {{'w', 'O', 'F'}, read_error::bad_eof}};
  for (const row& r : rows) {
    read_cursor c = read_scope(r.bytes).cursor();
    EXPECT_EQ(woff::read_woff_font(c).error(), r.error);
  }
  auto sfnt = test::make_sfnt({});
  read_cursor c = read_scope(sfnt).cursor();
  EXPECT_EQ(woff::read_woff_font(c).error(), read_error::bad_version);
}

TEST(Woff, StoredInflatedAndDamagedTables) {
  std::vector<uint8_t> plain = {1, 2, 3, 4, 5, 6, 7};
  std::vector<uint8_t> big(1000, 42);
  // The stated length caps the inflated size but need not be reached: shrt claims 2000 and yields
  // 1000, while long claims 999 and breaks the cap. The three bytes of bad differ from its stated
  // 50, so they are inflated and turn out not to be zlib data.
  auto file = make_woff({{"plai", plain, 7},
                         {"big ", zlib_compress(big), 1000},
                         {"shrt", zlib_compress(big), 2000},
                         {"long", zlib_compress(big), 999},
                         {"bad ", {1, 2, 3}, 50},
                         {"plai", {9}, 1}});
  read_cursor c = read_scope(file).cursor();
  auto f = woff::read_woff_font(c);
  ASSERT_TRUE(f.ok());
  auto p = f->table_bytes(tag::make("plai"));
  ASSERT_TRUE(p.ok() && *p);
  EXPECT_EQ(std::vector<uint8_t>((*p)->bytes.begin(), (*p)->bytes.end()), plain) << "stored, and the first of two";
  // With no owner the bytes are a view into file, which must outlive them.
  EXPECT_EQ((*p)->owner, nullptr);
  auto b = f->table_bytes(tag::make("big "));
  ASSERT_TRUE(b.ok() && *b);
  EXPECT_EQ((*b)->bytes.size(), 1000u);
  EXPECT_EQ(f->table_bytes(tag::make("shrt")).value()->bytes.size(), 1000u) << "smaller than said: handed out";
  EXPECT_EQ(f->table_bytes(tag::make("long")).error(), read_error::limit_exceeded) << "larger than said";
  EXPECT_EQ(f->table_bytes(tag::make("bad ")).error(), read_error::compression_error);
  EXPECT_FALSE(f->has_table(tag::make("none")));
  EXPECT_EQ(f->required_table_bytes(tag::make("none")).error(), read_error::missing_value);
}

TEST(Woff, EmptyTableAtTheEndAndMetadata) {
  auto file = make_woff({{"empt", {}, 0}});
  // The empty table's offset is the file length.
  read_cursor c = read_scope(file).cursor();
  auto f = woff::read_woff_font(c);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f->table_bytes(tag::make("empt")).value()->bytes.empty());
  EXPECT_EQ(f->extended_metadata().value(), std::nullopt);

  std::string xml = "<metadata/>";
  // The last argument is the unpacked length, 11 characters.
  auto with_meta = make_woff({}, zlib_compress(std::vector<uint8_t>(xml.begin(), xml.end())), 11);
  read_cursor m = read_scope(with_meta).cursor();
  EXPECT_EQ(woff::read_woff_font(m)->extended_metadata().value(), xml);
  // 0xE9 followed by an ASCII byte is not valid UTF-8. The stream inflates, but the text is
  // refused, also with compression_error.
  std::vector<uint8_t> latin1 = {'<', 0xE9, '>'};
  auto bad_meta = make_woff({}, zlib_compress(latin1), 3);
  read_cursor bm = read_scope(bad_meta).cursor();
  EXPECT_EQ(woff::read_woff_font(bm)->extended_metadata().error(), read_error::compression_error);
  auto no_length = with_meta;
  // The metadata offset stays nonzero, so the length alone decides that there is none.
  no_length[28] = no_length[29] = no_length[30] = no_length[31] = 0;  // meta_length 0
  read_cursor nl = read_scope(no_length).cursor();
  EXPECT_EQ(woff::read_woff_font(nl)->extended_metadata().value(), std::nullopt);
}

TEST(Woff2, VariableLengthIntegers) {
  struct row {
    std::vector<uint8_t> bytes;
    // Each byte carries seven bits, highest first, and a set top bit means that more follow. Five
    // bytes starting with 0x8F hold exactly 32 one bits. Starting with 0x90 would need a 33rd bit,
    // a first byte of 0x80 is a leading zero, and six bytes are one too many, so those rows have
    // no value.
    std::optional<uint32_t> value;
  } base128[] = {{{0x80, 0x01}, std::nullopt},
                 {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFFu},
                 {{0x90, 0x80, 0x80, 0x80, 0x00}, std::nullopt},
                 {{0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, std::nullopt},
                 {{0x3F}, 63u}};
  for (const row& r : base128) {
    read_cursor c = read_scope(r.bytes).cursor();
    auto v = woff2::read_u32_base128(c);
    EXPECT_EQ(v.ok() ? std::optional(*v) : std::nullopt, r.value);
  }
  std::vector<uint8_t> cut = {0x81};
  read_cursor cc = read_scope(cut).cursor();
  EXPECT_EQ(woff2::read_u32_base128(cc).error(), read_error::bad_eof);
  struct row16 {
    std::vector<uint8_t> bytes;
    // Bytes up to 252 stand for themselves. 253 announces a 16-bit value, 254 adds 506 to the next
    // byte and 255 adds 253, so FE 00 is 506 and FF 00 is 253.
    uint16_t value;
  } u255[] = {{{0xFD, 0x01, 0x00}, 256}, {{0xFE, 0x00}, 506}, {{0xFF, 0x00}, 253}, {{0xFC}, 252}};
  for (const row16& r : u255) {
    read_cursor c = read_scope(r.bytes).cursor();
    EXPECT_EQ(woff2::read_u16_255(c).value(), r.value);
  }
}

std::vector<uint8_t> brotli(const std::vector<uint8_t>& in) {
  size_t n = BrotliEncoderMaxCompressedSize(in.size()) + 16;
  std::vector<uint8_t> out(n);
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, in.size(), in.data(), &n, out.data());
  out.resize(n);
  return out;
}

// A WOFF2 file of directory bytes (flags, tags, lengths) and the table data
// they describe, back to back.
std::vector<uint8_t> make_woff2(unsigned num_tables, const std::vector<uint8_t>& directory,
                                const std::vector<uint8_t>& data, uint32_t flavor = 0x00010000,
                                const std::vector<uint8_t>& collection = {}) {
  // The unpacked size is not stored in the header; the reader has the lengths in the directory to
  // go by.
  auto packed = brotli(data);
  bytes_builder b;
  b.tag("wOF2").u32(flavor).u32(0).u16(num_tables).u16(0).u32(0).u32(static_cast<uint32_t>(packed.size()));
  // The order is fixed: 48 header bytes, the table directory, the collection directory if there is
  // one, then the stream.
  b.u16(1).u16(0).zeros(20).raw(directory).raw(collection).raw(packed);
  return b.b;
}

TEST(Woff2, DirectoryTagsAndProviders) {
  bytes_builder dir;
  // The low six bits of the flags byte index a list of known tags, and 0x3F says that a tag is
  // spelled out instead. The top two bits are the transform version, so 0x43 is known tag 3, hmtx,
  // with transform 1.
  dir.u8(0x3F).tag("abcd").u8(3);  // explicit tag, 3 bytes
  dir.u8(0x05).u8(2);              // name, 2 bytes
  dir.u8(0x3F).tag("abcd").u8(1);  // a later entry of the same tag
  dir.u8(0x43).u8(9).u8(1);        // hmtx, transformed: two lengths
  std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7};
  auto file = make_woff2(4, dir.b, data);
  auto f = woff2::read_woff2_font(read_scope(file));
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(f->table_directory.size(), 4u);
  EXPECT_EQ(f->table_directory[1].tag, tag::make("name"));
  EXPECT_EQ(f->table_directory[3].tag, tag::make("hmtx"));
  EXPECT_EQ(f->table_directory[3].transform_length, 1u);
  // Offsets are running sums of the lengths in the stream, 3 + 2 + 1 = 6. A transformed table
  // counts with its transform length, not its original one.
  EXPECT_EQ(f->table_directory[3].offset, 6u);
  // A transformed hmtx without glyf cannot be rebuilt.
  auto p = woff2::new_table_provider(*f, 0);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(std::get<read_error>(p.error().e), read_error::missing_value);

  bytes_builder plain;
  plain.u8(0x3F).tag("abcd").u8(3).u8(0x05).u8(2).u8(0x3F).tag("abcd").u8(2);
  auto file2 = make_woff2(3, plain.b, data);
  auto f2 = woff2::read_woff2_font(read_scope(file2));
  ASSERT_TRUE(f2.ok());
  auto p2 = woff2::new_table_provider(*f2, 5);
  ASSERT_TRUE(p2.ok()) << "a single font ignores the index";
  EXPECT_EQ(p2->table_bytes(tag::make("abcd")).value()->bytes.size(), 3u);

  // A directory describing more data than the stream holds decodes, and tables past the data fail.
  bytes_builder over;
  // The directory describes 103 bytes and the stream holds 7. The failure comes when the provider
  // is made, before any table is asked for.
  over.u8(0x3F).tag("abcd").u8(3).u8(0x05).u8(100);
  auto file3 = make_woff2(2, over.b, data);
  auto f3 = woff2::read_woff2_font(read_scope(file3));
  ASSERT_TRUE(f3.ok());
  EXPECT_EQ(std::get<read_error>(woff2::new_table_provider(*f3, 0).error().e), read_error::bad_eof);
  // A stream decoding to more than the directory describes is refused.
  bytes_builder under;
  // The directory describes 3 bytes, which is the limit for decoding, and the stream yields 7.
  under.u8(0x3F).tag("abcd").u8(3);
  auto file4 = make_woff2(1, under.b, data);
  EXPECT_EQ(woff2::read_woff2_font(read_scope(file4)).error(), read_error::limit_exceeded);
}

TEST(Woff2, CollectionsRefuseIndicesPastTheirFonts) {
  bytes_builder dir;
  dir.u8(0x3F).tag("abcd").u8(3).u8(0x3F).tag("efgh").u8(4);
  bytes_builder coll;
  coll.u32(0x00010000).u8(2);
  // Each font lists its table count, flavor and directory indices. Index 7 is past the two entries
  // and is passed over, so font 0 still opens with table 1 alone.
  coll.u8(2).u32(0x00010000).u8(1).u8(7);  // font 0: table 1, and an index past the directory
  coll.u8(1).u32(0x00010000).u8(0);        // font 1: table 0
  std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7};
  auto file = make_woff2(2, dir.b, data, tag::make("ttcf"), coll.b);
  auto f = woff2::read_woff2_font(read_scope(file));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->font_count(), 2u);
  auto p0 = woff2::new_table_provider(*f, 0);
  ASSERT_TRUE(p0.ok());
  EXPECT_TRUE(p0->has_table(tag::make("efgh")));
  EXPECT_FALSE(p0->has_table(tag::make("abcd")));
  EXPECT_EQ(std::get<read_error>(woff2::new_table_provider(*f, 2).error().e), read_error::bad_index);
  // The same file through the general font interface must refuse the index too.
  auto fd = font::read_font_data(read_scope(file));
  ASSERT_TRUE(fd.ok());
  EXPECT_EQ(std::get<read_error>(font::table_provider(*fd, 2).error().e), read_error::bad_index);
}

TEST(Woff2, TransformedGlyphs) {
  // Three glyphs: empty; simple with 2 contours of 3 and 2 points; composite of glyph 1.
  bytes_builder n_contours, n_points, flags, glyphs, composite, bbox, instructions;
  // 0xFFFF is -1, which marks a composite glyph.
  n_contours.u16(0).u16(2).u16(0xFFFF);
  n_points.u8(3).u8(2);
  // The top bit marks an off-curve point, and the low bits choose how its deltas are stored. Below
  // 10 only y moves, from 10 to 19 only x, and odd values are positive.
  flags.u8(0).u8(1).u8(0x80).u8(10).u8(11);
  glyphs.u8(5).u8(5).u8(0).u8(7).u8(7);  // dy -5, +5; off-curve dy -0; dx -7, +7
  glyphs.u8(1);                             // 1 instruction byte of the simple glyph
  glyphs.u8(0);                             // composite instructions: none
  instructions.u8(0xB0);
  composite.u16(0x0002).u16(1).u8(3).u8(4);
  // Bitmap bits run from the highest down, so 0x20 is glyph 2. The bitmap is padded to four bytes,
  // and the box after it is stored as xMin, yMin, xMax, yMax.
  bbox.u8(0x20).zeros(3).u16(1).u16(2).u16(3).u16(4);  // bitmap: glyph 2 has a box
  bytes_builder t;
  // Eight bytes of header and seven stream lengths of four bytes put the first stream at 36. The
  // lengths and the streams must follow the same order.
  t.u32(0).u16(3).u16(0);
  for (auto* s : {&n_contours, &n_points, &flags, &glyphs, &composite, &bbox, &instructions})
    t.u32(static_cast<uint32_t>(s->size()));
  for (auto* s : {&n_contours, &n_points, &flags, &glyphs, &composite, &bbox, &instructions}) t.raw(s->b);
  auto g = woff2::read_woff2_glyf(t.scope());
  ASSERT_TRUE(g.ok());
  ASSERT_EQ(g->records.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<tables::glyf::empty_record>(g->records[0].r));
  const auto& simple = std::get<tables::glyf::glyph>(g->records[1].r);
  const auto& s = std::get<tables::glyf::simple_glyph>(simple.data);
  // Contours of 3 and 2 points end at points 2 and 4.
  EXPECT_EQ(s.end_pts_of_contours, (std::vector<uint16_t>{2, 4}));
  EXPECT_EQ(s.flags, (std::vector<uint8_t>{1, 1, 0, 1, 1}));
  // Deltas add up from point to point: y goes to -5 and back to 0, stays there for the off-curve
  // point, then x goes to -7 and back to 0. This gives the box below.
  EXPECT_EQ(s.coordinates[0], (tables::glyf::point{0, -5}));
  EXPECT_EQ(s.coordinates[1], (tables::glyf::point{0, 0}));
  EXPECT_EQ(s.coordinates[3], (tables::glyf::point{-7, 0}));
  EXPECT_EQ(simple.box, (tables::glyf::bounding_box{-7, 0, -5, 0})) << "computed from the points";
  const auto& comp = std::get<tables::glyf::glyph>(g->records[2].r);
  // The stored 1, 2, 3, 4 appear as 1, 3, 2, 4 because bounding_box lists both x values before the
  // y values.
  EXPECT_EQ(comp.box, (tables::glyf::bounding_box{1, 3, 2, 4}));

  auto clear = t.b;
  // Clear glyph 2's bit: a composite needs a stored box.
  size_t bitmap_at = 36 + n_contours.size() + n_points.size() + flags.size() + glyphs.size() + composite.size();
  clear[bitmap_at] = 0;
  EXPECT_EQ(woff2::read_woff2_glyf(read_scope(clear)).error(), read_error::bad_index);
  auto bad_count = t.b;
  // Two bytes per glyph put glyph 2's contour count at 4. Of the negative counts only -1 has a
  // meaning.
  bad_count[36 + 4] = 0xFF;
  bad_count[36 + 5] = 0xFE;  // -2 contours
  EXPECT_EQ(woff2::read_woff2_glyf(read_scope(bad_count)).error(), read_error::bad_value);

  // Contours of 65,535 and 1 points: past what 16-bit end points can name,
  // refused instead of wrapping to an end point of 0.
  bytes_builder many_contours, many_points;
  many_contours.u16(2);
  // 253 announces a 16-bit value, so these bytes are the counts 65,535 and 1.
  many_points.u8(253).u16(0xFFFF).u8(1);
  bytes_builder m;
  m.u32(0).u16(1).u16(0);
  m.u32(static_cast<uint32_t>(many_contours.size())).u32(static_cast<uint32_t>(many_points.size()));
  // The flag stream is empty, so bad_value and not bad_eof shows that the point total is refused
  // before any flag is read.
  m.u32(0).u32(0).u32(0).u32(4).u32(0);  // flags, glyphs, composites, the box bitmap, instructions
  m.raw(many_contours.b).raw(many_points.b).zeros(4);
  EXPECT_EQ(woff2::read_woff2_glyf(m.scope()).error(), read_error::bad_value);
}

TEST(Decompress, Limits) {
  std::vector<uint8_t> big(5000, 7);
  auto z = zlib_compress(big);
  // The limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999.
  EXPECT_EQ(decompress::inflate_zlib(z, 5000).value().size(), 5000u);
  EXPECT_EQ(decompress::inflate_zlib(z, 4999).error(), read_error::limit_exceeded);
  auto cut = z;
  cut.resize(cut.size() / 2);
  // A stream that stops early is an error; the part already inflated is not handed out.
  EXPECT_EQ(decompress::inflate_zlib(cut, 5000).error(), read_error::compression_error);
  auto b = brotli(big);
  EXPECT_EQ(decompress::decode_brotli(b, 5000).value().size(), 5000u);
  EXPECT_EQ(decompress::decode_brotli(b, 100).error(), read_error::limit_exceeded);
}

}  // namespace
}  // namespace zelvar::glyphery

namespace zelvar::glyphery {
namespace {

// A whole WOFF2 font: head, maxp, hhea, transformed glyf and hmtx, and a loca
// entry whose bytes are never read.
TEST(Woff2, RebuildsGlyfLocaHeadAndHmtx) {
  bytes_builder n_contours, n_points, flags, glyphs, bbox, t;
  // Glyphs 0 and 2 are empty, and 1, 3 and 4 have one contour each.
  n_contours.u16(0).u16(1).u16(0).u16(1).u16(1);
  n_points.u8(1).u8(1).u8(1);
  // Flag 20 packs both deltas into one byte, four bits each and one added, so 0x00 means -1 and
  // -1.
  flags.u8(20).u8(10 + 1).u8(10);            // one point each
  glyphs.u8(0x00).u8(0);                      // glyph 1: row 20 dx -1 dy -1; no instructions
  glyphs.u8(7).u8(0);                         // glyph 3: dx +7
  glyphs.u8(2).u8(0);                         // glyph 4: dx -2
  // No box is stored, so the boxes, and with them the side bearings, have to come from the points.
  bbox.zeros(4);
  t.u32(0).u16(5).u16(0);
  for (auto* s : {&n_contours, &n_points, &flags, &glyphs}) t.u32(static_cast<uint32_t>(s->size()));
  t.u32(0).u32(static_cast<uint32_t>(bbox.size())).u32(0);
  for (auto* s : {&n_contours, &n_points, &flags, &glyphs, &bbox}) t.raw(s->b);
  bytes_builder hmtx;
  // The two low bits of this flags byte say that both bearing arrays are left out. Only the
  // advances 500 and 600 remain, which is why hmtx cannot be rebuilt without glyf.
  hmtx.u8(3).u16(500).u16(600);
  bytes_builder maxp, hhea;
  maxp.u32(0x00005000).u16(5);
  // The final 2 is the number of long metrics, and the hmtx above must hold as many advances.
  hhea.u16(1).u16(0).zeros(30).u16(2);
  auto head = test::make_head();
  bytes_builder data, dir;
  // The directory below has to list the tables in this order, since offsets are sums of the
  // lengths before them.
  data.raw(head).raw(maxp.b).raw(hhea.b).raw(t.b).raw(hmtx.b);
  dir.u8(0x01).u8(54).u8(0x04).u8(6).u8(0x02).u8(36);
  // For glyf and loca, transform version 0 is the transformed form, so a second length follows.
  // The cast writes that length as one byte, which is a complete number only below 128; here it is
  // 62.
  dir.u8(0x0A).u8(0x7F).u8(static_cast<uint8_t>(t.size()));
  // loca has a transform length of 0 and adds nothing to the stream. Its contents are produced
  // while glyf is rebuilt.
  dir.u8(0x0B).u8(0).u8(0);
  // The original length is 14: two long metrics of 4 bytes and three bearings of 2.
  dir.u8(0x43).u8(14).u8(static_cast<uint8_t>(hmtx.size()));
  auto file = make_woff2(6, dir.b, data.b);
  auto f = woff2::read_woff2_font(read_scope(file));
  ASSERT_TRUE(f.ok());
  auto p = woff2::new_table_provider(*f, 0);
  ASSERT_TRUE(p.ok()) << p.error().display();
  auto bytes_of = [&](const char (&tag)[5]) {
    auto b = p->table_bytes(tag::make(tag)).value().value();
    return std::vector<uint8_t>(b.bytes.begin(), b.bytes.end());
  };
  auto rebuilt_hmtx = bytes_of("hmtx");
  bytes_builder want_hmtx;
  // Glyph 0 has advance 500 and bearing 0, and glyph 1 has 600 and -1. The bearings of glyphs 2, 3
  // and 4 follow: 0, 7 and -2.
  want_hmtx.u16(500).u16(0).u16(600).u16(0xFFFF).u16(0).u16(7).u16(0xFFFE);
  EXPECT_EQ(rebuilt_hmtx, want_hmtx.b) << "lsb and bearings are the glyphs' xMin, 0 when empty";
  auto rebuilt_head = bytes_of("head");
  EXPECT_EQ(rebuilt_head.size(), 54u);
  auto loca = bytes_of("loca");
  auto glyf = bytes_of("glyf");
  // The index format in the glyf header above is 0, so the rebuilt loca has short offsets.
  auto lt = tables::read_loca(read_scope(loca), 5, tables::index_to_loc_format::short_offsets);
  ASSERT_TRUE(lt.ok());
  // Five glyphs have six offsets, and the last must be the end of the glyf data.
  EXPECT_EQ(lt->offset(5), glyf.size());
  auto table = tables::glyf::read_glyf_table(read_scope(glyf), *lt);
  ASSERT_TRUE(table.ok());
  // Reading glyph 4 back through the ordinary glyf parser shows that the rebuilt table and its
  // loca agree.
  auto g4 = tables::glyf::get_parsed_glyph(*table, 4).value();
  ASSERT_TRUE(g4);
  EXPECT_EQ(std::get<tables::glyf::simple_glyph>(g4->data).coordinates[0], (tables::glyf::point{-2, 0}));
  EXPECT_EQ(g4->box.x_min, -2);
}

}  // namespace
}  // namespace zelvar::glyphery
