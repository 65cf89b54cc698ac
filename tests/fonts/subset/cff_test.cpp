/*
 * Runs the CFF code from single DICT operands and INDEXes up to whole subsets, on tables laid out
 * by the fixtures. The usual path of a subset test is to build a source, read it, pass a glyph
 * list to subset_cff, write the result and read it back, so that the checks are made on what a
 * reader finds in the bytes. Place i of the glyph list becomes new glyph i. Tables borrow the
 * bytes they were read from, so sources and outputs stay in named variables while their tables are
 * in use.
 */
#include <gtest/gtest.h>

#include "cff_fixture.h"
#include "fonts/cff/cff.h"
#include "fonts/cff/subset.h"
#include "fonts/cff/write.h"

namespace zelvar::glyphery::cff {
namespace {

using binary::read_error;
using test::bytes;
using test::cat;
using test::op5;
using test::str;

// Each charstring begins with its glyph's own number, low byte first: glyph 258 is 2, 1, 14. A
// kept glyph can thus be recognised by its bytes after subsetting.
std::vector<bytes> glyphs(size_t n) {
  std::vector<bytes> v;
  for (size_t i = 0; i < n; ++i) v.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 14});
  return v;
}

// A missing object turns into empty bytes, so comparing it with a non-empty expectation fails
// instead of dereferencing nothing.
bytes as_bytes(std::optional<std::span<const uint8_t>> s) { return s ? bytes(s->begin(), s->end()) : bytes{}; }

bytes written(const operand& o) {
  binary::write_buffer out;
  write_operand(out, o);
  return std::move(out).take();
}

TEST(cff_dict, operands_are_written_in_their_shortest_forms_and_offsets_in_five_bytes) {
  struct row {
    operand o;
    bytes b;
  };
  // The integers sit on both sides of each change of form. 107 is one byte, 107 + 139 = 0xF6; 1131
  // is (0xFA - 247) * 256 + 0xFF + 108 and the last value two bytes can hold; 32768 no longer fits
  // a signed 16-bit operand. An offset takes five bytes even for 1, so a DICT's size does not
  // change when its offsets become known.
  for (const row& r : std::vector<row>{{operand::integer(107), {0xF6}},
                                       {operand::integer(108), {0xF7, 0x00}},
                                       {operand::integer(1131), {0xFA, 0xFF}},
                                       {operand::integer(1132), {0x1C, 0x04, 0x6C}},
                                       {operand::integer(-1131), {0xFE, 0xFF}},
                                       {operand::integer(-1132), {0x1C, 0xFB, 0x94}},
                                       {operand::integer(32768), {0x1D, 0x00, 0x00, 0x80, 0x00}},
                                       {operand::offset(1), {0x1D, 0x00, 0x00, 0x00, 0x01}}})
    EXPECT_EQ(written(r.o), r.b) << r.o.value;
  cff_dict d;
  // FDArray has no entry in the delta and keeps its 0, while Private has both operands replaced by
  // 7 and 9.
  d.entries = {{ops::fd_array, {operand::offset(0)}}, {ops::private_, {operand::offset(0), operand::offset(0)}}};
  dict_delta delta;
  dict_delta_push_offsets(delta, ops::private_, {operand::offset(7), operand::offset(9)});
  dict_delta_push_offset(delta, ops::charset, 5);  // the DICT has no Charset: nothing added
  binary::write_buffer out;
  // 5 + 2 bytes for FDArray with its two-byte operator, and 5 + 5 + 1 for Private.
  EXPECT_EQ(write_dict(out, d, delta), 18u);
  EXPECT_EQ(std::move(out).take(), cat({op5(0), {0x0C, 0x24}, op5(7), op5(9), {0x12}}));
}

TEST(cff_dict, tokens_reals_and_offsets_read_as_they_should) {
  // Five entries in order: operator 13 with -1, CharStrings (17) with 16, Encoding (16) with 1,
  // Encoding with 2, and FontMatrix (12 7) with two reals. Whether an operand becomes an offset
  // depends on its operator and, for Encoding, on its value. A real runs to the byte that holds
  // the nibble 0xF, and its bytes are kept undecoded.
  auto d = read_dict(bytes{0x1C, 0xFF, 0xFF, 0x0D, 0x1D, 0, 0, 0, 0x10, 17, 0x8C, 16, 0x8D, 16, 0x1E, 0x2A, 0x5F,
                           0x1E, 0x2F, 0x0C, 0x07, 0x8B});
  ASSERT_TRUE(d);
  ASSERT_EQ(d->entries.size(), 5u);  // the trailing operand is dropped
  EXPECT_EQ(d->entries[0].operands[0], operand::integer(-1));
  EXPECT_EQ(d->entries[1].operands[0], operand::offset(16));
  EXPECT_EQ(d->entries[2].operands[0], operand::integer(1));  // Encoding 1 names the expert encoding
  EXPECT_EQ(d->entries[3].operands[0], operand::offset(2));
  EXPECT_EQ(d->entries[4].operands[0].real, (bytes{0x2A, 0x5F}));
  EXPECT_EQ(d->entries[4].operands[1].real, (bytes{0x2F}));

  // 48 zeros before one operator is the most a DICT entry may have. The 49th goes in at the front
  // so that the operator stays last.
  bytes many(48, 0x8B);
  many.push_back(5);
  EXPECT_TRUE(read_dict(many));
  many.insert(many.begin(), 0x8B);
  EXPECT_EQ(read_dict(many).error(), read_error::limit_exceeded);
  // 22, 31 and 255 are reserved first bytes, 12 15 and 12 39 are reserved escape pairs, and the
  // last input is a real that ends without its closing nibble 0xF.
  for (bytes bad : {bytes{22}, bytes{31}, bytes{255}, bytes{12, 15}, bytes{12, 39}, bytes{0x1E, 0x22}})
    EXPECT_FALSE(read_dict(bad)) << int(bad[0]);
}

TEST(cff_index, offsets_are_checked_before_any_object_is_cut) {
  struct row {
    bytes b;
    std::optional<read_error> e;
  };
  // After the two-byte count come the offset size and count + 1 offsets, counted from 1. The third
  // row has offsets 1, 3, 2 and enough data for its last one, so the backward step alone is at
  // fault; the final row promises 3 - 1 = 2 data bytes and has one.
  for (const row& r : std::vector<row>{
           {{0, 0}, std::nullopt},                     // empty: two bytes
           {{0, 1, 1, 1, 1}, std::nullopt},            // last offset 1: no data, valid
           {{0, 2, 1, 1, 3, 2, 9, 9}, read_error::bad_offset},  // runs backwards
           {{0, 1, 1, 0, 1}, read_error::bad_offset},  // first offset 0
           {{0, 1, 1, 1, 0}, read_error::bad_value},   // last offset 0
           {{0, 1, 5, 1, 1}, read_error::bad_value},   // offset size 5
           {{0, 1, 1, 1, 3, 7}, read_error::bad_eof}}) {
    binary::read_cursor c(binary::read_scope{r.b});
    auto x = read_index(c);
    if (!r.e) {
      EXPECT_TRUE(x);
      if (x && x->count == 0) {
        // An empty INDEX is its count alone. Reading an offset size as well would start whatever
        // follows one byte too late.
        EXPECT_EQ(c.position(), 2u);
      }
    } else {
      ASSERT_FALSE(x);
      EXPECT_EQ(x.error(), *r.e);
    }
  }
}

TEST(cff_table, header_versions_fonts_and_private_dicts) {
  test::cff_fixture f;
  f.charstrings = glyphs(3);
  // Five makes the fixture add a padding byte after the header, so the Name INDEX is found only by
  // using the stored header size.
  f.hdr_size = 5;
  bytes b = f.build();
  auto t = read_cff(binary::read_scope{b});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fonts.size(), 1u);
  EXPECT_FALSE(t->fonts[0].is_cid_keyed());
  EXPECT_TRUE(std::holds_alternative<iso_adobe_charset>(t->fonts[0].charset));

  bytes v2 = b;
  v2[0] = 2;
  EXPECT_EQ(read_cff(binary::read_scope{v2}).error(), read_error::bad_value);

  test::cff_fixture synthetic = f;
  // Operand 1 with operator 12 20, SyntheticBase.
  synthetic.top_extra = {0x8C, 12, 20};
  bytes s = synthetic.build();
  EXPECT_EQ(read_cff(binary::read_scope{s}).error(), read_error::not_implemented);

  // A Private DICT of size 0 names no bytes, wherever its offset points.
  test::cff_fixture empty_private = f;
  empty_private.private_dict = {};
  bytes e = empty_private.build();
  auto et = read_cff(binary::read_scope{e});
  ASSERT_TRUE(et);
  EXPECT_TRUE(std::get<name_keyed_font_data>(et->fonts[0].kind).private_dict.entries.empty());

  // SIDs 0 to 390 are the standard strings. 391 would be the first object of the String INDEX,
  // which is empty here.
  EXPECT_EQ(*read_string(*t, 390), "Semibold");
  EXPECT_EQ(read_string(*t, 391).error(), read_error::bad_index);
}

TEST(cff_charset, lookups_and_iteration) {
  // A range is its first SID and how many follow it. Glyph 0 has no entry, so {100, 1} covers
  // glyphs 1 and 2, and {300, 0} covers glyph 3.
  custom_charset f1{1, {}, {{100, 1}, {300, 0}}};
  charset cs = f1;
  EXPECT_EQ(charset_sid_for_glyph(cs, 1), 100);
  EXPECT_EQ(charset_sid_for_glyph(cs, 2), 101);
  EXPECT_EQ(charset_sid_for_glyph(cs, 3), 300);
  EXPECT_EQ(charset_sid_for_glyph(cs, 4), std::nullopt);
  EXPECT_EQ(charset_glyph_for_sid(cs, 300), 3);
  EXPECT_EQ(charset_sid_for_glyph(iso_adobe_charset{}, 228), 228);
  EXPECT_EQ(charset_sid_for_glyph(iso_adobe_charset{}, 229), std::nullopt);
  // The reverse lookup yields nothing for the predefined ISOAdobe charset, where the forward
  // lookup maps glyph 5 to SID 5.
  EXPECT_EQ(charset_glyph_for_sid(iso_adobe_charset{}, 5), std::nullopt);
  EXPECT_EQ(charset_sid_for_glyph(expert_charset{}, 2), 229);

  bytes f2{2, 0, 1, 0, 20};
  binary::read_cursor c(binary::read_scope{f2});
  // The range holds SIDs 1 to 21, more than 10 glyphs need. It is kept whole, so iteration gives
  // 21 + 1 for glyph 0.
  auto read = read_charset(c, 10);
  ASSERT_TRUE(read);
  EXPECT_EQ(charset_iter(*read).size(), 22u);
  // With one glyph there is nothing to describe after the format byte, since glyph 0 is implied;
  // the reader must not ask for a range.
  bytes one{1};
  binary::read_cursor c1(binary::read_scope{one});
  EXPECT_EQ(charset_iter(*read_charset(c1, 1)).size(), 1u);

  // A range reaching past 65535 stops there rather than wrapping to 0.
  custom_charset high{2, {}, {{65534, 5}}};
  auto sids = charset_iter(high);
  EXPECT_EQ(sids, (std::vector<uint16_t>{0, 65534, 65535}));
  EXPECT_EQ(charset_sid_for_glyph(charset(high), 3), std::nullopt);
}

TEST(cff_cid, fd_select_and_font_dicts) {
  // Format 3: a range runs up to the next one's first glyph and the last up to the sentinel.
  // Glyphs 0 to 4 use Font DICT 0, 5 to 7 use 1, and 8 is outside.
  fd_select s{3, {}, {{0, 0}, {5, 1}}, 8};
  EXPECT_EQ(fd_select_font_dict_index(s, 4), 0);
  EXPECT_EQ(fd_select_font_dict_index(s, 5), 1);
  EXPECT_EQ(fd_select_font_dict_index(s, 8), std::nullopt);

  test::cid_fixture f;
  f.charstrings = glyphs(3);
  f.fd_select = {0, 0, 0, 0};
  f.charset = {0, 0, 7, 0, 9};
  bytes b = f.build();
  auto t = read_cff(binary::read_scope{b});
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->fonts[0].is_cid_keyed());
  // The fixture's strings start at SID 391 with "Adobe", so the second is 392.
  EXPECT_EQ(*read_string(*t, 392), "Japan1");

  // A glyph sent to a Font DICT the FDArray lacks.
  test::cid_fixture beyond = f;
  beyond.fd_select = {0, 0, 1, 0};
  bytes bb = beyond.build();
  EXPECT_EQ(read_cff(binary::read_scope{bb}).error(), read_error::bad_index);

  test::cff_fixture enc;
  enc.charstrings = glyphs(2);
  enc.encoding = bytes{0x80, 1, 65};  // supplements are not taken
  bytes eb = enc.build();
  EXPECT_EQ(read_cff(binary::read_scope{eb}).error(), read_error::bad_value);
}

TEST(cff_write, offset_arrays_and_index_stores) {
  // The first member is the offset size, set by the largest offset: 255 fits one byte, 256 needs
  // two and 0x1000000 needs four. Four is the format's limit, hence no size for 2^32.
  EXPECT_EQ(write_offset_array({1, 200, 255})->first, 1);
  EXPECT_EQ(write_offset_array({1, 256})->first, 2);
  EXPECT_EQ(write_offset_array({1, 0x1000000})->first, 4);
  EXPECT_EQ(offset_size_for(1ull << 32), std::nullopt);
  bytes three = test::cff_index_bytes({str("a"), str("bb"), str("c")});
  binary::read_cursor c(binary::read_scope{three});
  index_store s{*read_index(c)};
  // New objects are numbered after the three that were read, and the old ones keep their places.
  EXPECT_EQ(index_store_push(s, str("d")), 3u);
  EXPECT_EQ(as_bytes(s.object(1)), str("bb"));
  EXPECT_EQ(index_store_find(s, str("d")), 3u);
}

// The result points into b, so pass a variable that outlives it and not a temporary.
cff_table read_table(const bytes& b) {
  auto t = read_cff(binary::read_scope{b});
  if (!t) ADD_FAILURE() << "read_cff: " << binary::display(t.error());
  return std::move(t).value();
}

// A failed write is recorded as a test failure, but whatever reached the buffer is still returned.
bytes write_table(const cff_table& t) {
  binary::write_buffer out;
  auto r = write_cff(out, t);
  if (!r) ADD_FAILURE() << "write_cff failed";
  return std::move(out).take();
}

TEST(cff_subset, charsets_follow_the_kept_sids) {
  test::cff_fixture f;
  f.charstrings = glyphs(240);
  f.charset = bytes{2, 0, 1, 0, 238};  // SIDs 1..239, beyond what ISOAdobe covers
  f.hdr_size = 5;
  bytes source = f.build();
  struct row {
    std::vector<uint16_t> ids;
    bool iso_adobe;
  };
  std::vector<uint16_t> first230;
  for (uint16_t g = 0; g < 230; ++g) first230.push_back(g);
  // ISOAdobe fits only when new glyph i has SID i and none exceeds 228. The second list puts SID 5
  // at glyph 3; the third reaches SID 229 at glyph 229.
  for (const row& r : std::vector<row>{{{0, 1, 2, 3}, true}, {{0, 1, 2, 5}, false}, {first230, false}}) {
    auto sub = subset::subset_cff(read_table(source), r.ids, false);
    ASSERT_TRUE(sub);
    EXPECT_EQ(std::holds_alternative<iso_adobe_charset>(sub->fonts[0].charset), r.iso_adobe);
    bytes out = write_table(*sub);
    EXPECT_EQ(out[2], 4);  // header size written as 4
    cff_table back = read_table(out);
    for (size_t i = 1; i < r.ids.size(); ++i)
      EXPECT_EQ(charset_sid_for_glyph(back.fonts[0].charset, i), r.ids[i]);  // ISOAdobe: SID = glyph
    for (size_t i = 0; i < r.ids.size(); ++i)
      EXPECT_EQ(as_bytes(back.fonts[0].char_strings.object(i)), f.charstrings[r.ids[i]]);
  }
  // The source's glyphs are 0 to 239, so 240 is the first one missing. A font without charstrings
  // lacks even glyph 0.
  auto missing = subset::subset_cff(read_table(source), std::vector<uint16_t>{0, 240}, false);
  EXPECT_EQ(missing.error(), read_error::bad_index);
  test::cff_fixture none;
  bytes nb = none.build();
  EXPECT_EQ(subset::subset_cff(read_table(nb), std::vector<uint16_t>{0}, false).error(), read_error::bad_index);
}

TEST(cff_subset, every_place_after_the_first_has_its_charset_entry) {
  // Glyph 0 asked again, or a list not starting with 0: each later place
  // still names its own glyph, and the charset covers all of them.
  test::cff_fixture f;
  f.charstrings = glyphs(10);
  f.charset = bytes{2, 0, 5, 0, 8};  // SIDs 5..13
  bytes source = f.build();
  struct row {
    std::vector<uint16_t> ids;
    std::vector<uint16_t> sids;  // of new glyphs 1..
  };
  // Old glyph g has SID g + 4, and glyph 0 has SID 0. For {4, 3} the first place takes the role of
  // glyph 0 and gets no charset entry, so the check starts at old glyph 3 with SID 7.
  for (const row& r : std::vector<row>{{{0, 0, 2}, {0, 6}}, {{4, 3}, {7}}, {{0, 9, 0}, {13, 0}}}) {
    auto sub = subset::subset_cff(read_table(source), r.ids, false);
    ASSERT_TRUE(sub);
    bytes out = write_table(*sub);
    cff_table back = read_table(out);
    ASSERT_EQ(back.fonts.size(), 1u);
    for (size_t i = 0; i < r.sids.size(); ++i) EXPECT_EQ(charset_sid_for_glyph(back.fonts[0].charset, i + 1), r.sids[i]);
  }
}

TEST(cff_subset, a_custom_charset_gets_its_top_dict_entry) {
  // The source relies on the predefined ISOAdobe charset (no Charset entry);
  // a subset that skips glyphs needs a custom one, and readers find it only
  // through the entry.
  test::cff_fixture f;
  f.charstrings = glyphs(10);
  bytes source = f.build();
  auto sub = subset::subset_cff(read_table(source), std::vector<uint16_t>{0, 7, 3}, false);
  ASSERT_TRUE(sub);
  bytes out = write_table(*sub);  // the read table borrows these bytes
  cff_table back = read_table(out);
  // If the entry were absent, a reader would assume ISOAdobe and report SIDs 1 and 2 for these
  // glyphs.
  EXPECT_EQ(charset_sid_for_glyph(back.fonts[0].charset, 1), 7);
  EXPECT_EQ(charset_sid_for_glyph(back.fonts[0].charset, 2), 3);
}

TEST(cff_subset, a_custom_encoding_is_rebuilt_for_the_kept_glyphs) {
  test::cff_fixture f;
  f.charstrings = glyphs(4);
  f.charset = bytes{0, 0, 65, 0, 66, 0, 67};
  f.encoding = bytes{0, 3, 0x41, 0x42, 0x43};
  bytes source = f.build();
  auto sub = subset::subset_cff(read_table(source), std::vector<uint16_t>{0, 3, 1}, false);
  ASSERT_TRUE(sub);
  bytes out = write_table(*sub);  // the read table borrows these bytes
  cff_table back = read_table(out);
  const auto& enc = std::get<custom_encoding>(std::get<name_keyed_font_data>(back.fonts[0].kind).encoding);
  // Place k of the codes belongs to new glyph k + 1: old glyph 3 had 0x43 and old glyph 1 had
  // 0x41.
  EXPECT_EQ(enc.codes, (bytes{0x43, 0x41}));
}

TEST(cff_subset, large_name_keyed_subsets_become_cid_keyed) {
  test::cff_fixture f;
  f.charstrings = glyphs(300);
  f.charset = bytes{2, 0, 1, 0x01, 0x2A};  // SIDs 1..299
  // These become SIDs 391 to 393. Conversion needs "Adobe" and "Identity" for ROS: the first is
  // reused, the second is appended as 394.
  f.strings = {str("x"), str("y"), str("Adobe")};
  f.private_dict = {0x8C, 0x14, 0x8C, 0x0C, 0x0B};  // BlueFuzz 1 is the default
  f.local_subrs = {bytes{11}};
  bytes source = f.build();
  std::vector<uint16_t> ids;
  for (uint16_t g = 0; g < 300; ++g) ids.push_back(g);
  auto sub = subset::subset_cff(read_table(source), ids, true);
  ASSERT_TRUE(sub);
  bytes out = write_table(*sub);  // the read table borrows these bytes
  cff_table back = read_table(out);
  const cff_font& font = back.fonts[0];
  ASSERT_TRUE(font.is_cid_keyed());
  // ROS has to be the first operator of a CID-keyed Top DICT, as readers tell the font's kind by
  // it.
  EXPECT_EQ(font.top_dict.entries.front().oper, ops::ros);
  EXPECT_EQ(font.top_dict.entries.front().operands[0], operand::integer(393));  // "Adobe" found at place 2
  EXPECT_EQ(*read_string(back, 394), "Identity");
  EXPECT_EQ((*dict_get(font.top_dict, ops::cid_count))[0], operand::integer(300));
  const auto& cid = std::get<cid_font_data>(font.kind);
  // One range is enough for 300 glyphs that share a single Font DICT, with the glyph count as
  // sentinel.
  EXPECT_EQ(cid.fd_select.format, 3);
  EXPECT_EQ(cid.fd_select.sentinel, 300);
  EXPECT_EQ(charset_sid_for_glyph(font.charset, 299), 299);
  // The former Private DICT, its default BlueFuzz left out and Subrs right after it.
  EXPECT_EQ(cid.private_dicts[0].entries.size(), 2u);
  ASSERT_TRUE(cid.local_subrs[0]);
  EXPECT_EQ(cid.local_subrs[0]->count, 1u);

  auto kept = subset::subset_cff(read_table(source), ids, false);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->fonts[0].is_cid_keyed());
  // The same list without conversion stays name-keyed, and its charset is written out glyph by
  // glyph although the source used one range.
  EXPECT_EQ(std::get<custom_charset>(kept->fonts[0].charset).format, 0);
}

TEST(cff_write, a_top_dict_that_outgrows_its_reserved_space_is_a_write_error) {
  // An Encoding entry of 1 byte (the predefined Standard encoding) while the
  // font carries a custom encoding: the recorded 5-byte offset does not fit
  // the space promised before the offsets were known.
  test::cff_fixture f;
  f.charstrings = glyphs(3);
  f.top_extra = {0x8B, 16};
  bytes source = f.build();
  cff_table t = read_table(source);
  // Swapping the encoding after reading leaves the Top DICT with its one-byte operand 0. The
  // recorded offset makes the DICT 4 bytes longer than the space counted for it.
  std::get<name_keyed_font_data>(t.fonts[0].kind).encoding = custom_encoding{0, {65, 66}, {}};
  binary::write_buffer out;
  auto r = write_cff(out, t);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), binary::write_error::bad_value);
}

TEST(cff_subset, cid_keyed_fonts_keep_font_dicts_per_glyph) {
  test::cid_fixture f;
  f.charstrings = glyphs(4);
  f.font_dicts = 2;
  // Format 0, then one Font DICT number per glyph: glyphs 1 and 3 use 1, glyphs 0 and 2 use 0.
  // Keeping 0, 3, 2 must therefore give 0, 1, 0, and CIDs 11 and 9 after glyph 0.
  f.fd_select = {0, 0, 1, 0, 1};
  f.charset = {0, 0, 7, 0, 9, 0, 11};
  bytes source = f.build();
  auto sub = subset::subset_cff(read_table(source), std::vector<uint16_t>{0, 3, 2}, true);
  ASSERT_TRUE(sub);
  bytes out = write_table(*sub);
  cff_table back = read_table(out);
  const auto& cid = std::get<cid_font_data>(back.fonts[0].kind);
  EXPECT_EQ(cid.fd_select.format, 0);
  EXPECT_EQ(cid.fd_select.glyph_font_dict_indices, (bytes{0, 1, 0}));
  EXPECT_EQ(charset_iter(std::get<custom_charset>(back.fonts[0].charset)), (std::vector<uint16_t>{0, 11, 9}));
}

}  // namespace
}  // namespace zelvar::glyphery::cff
