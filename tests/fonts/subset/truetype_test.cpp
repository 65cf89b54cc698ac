/*
 * Builds small TrueType fonts byte by byte, runs the font writer and the subsetter on them, and
 * reads the results back through the font reader. font_fixture joins glyph records into a complete
 * file, opened parses a file and hands out copies of its tables, and the tests compare those with
 * values worked out by hand. The fixture derives metrics from glyph numbers (advance 500 + i,
 * bearing 10 + i), so a metric found in a subset tells which source glyph it came from.
 */
#include <gtest/gtest.h>

#include "builder.h"
#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/sfnt.h"
#include "fonts/subset/assemble.h"
#include "fonts/subset/cmap_subset.h"
#include "fonts/subset/glyf_subset.h"
#include "fonts/subset/subset.h"

namespace zelvar::glyphery {
namespace {

using binary::read_error;
using test::bytes_builder;
using bytes = std::vector<uint8_t>;

// Adds big-endian 32-bit words, wrapping on overflow as sfnt checksums do. Up to three trailing
// bytes that make no full word are left out. Writing the bound as i + 3 keeps it right for an
// empty vector, where size() - 3 would wrap.
uint32_t sum_words(const bytes& b) {
  uint32_t s = 0;
  for (size_t i = 0; i + 3 < b.size(); i += 4) s += binary::be32(&b[i]);
  return s;
}

tables::head_table sample_head(tables::index_to_loc_format f = tables::index_to_loc_format::short_offsets) {
  tables::head_table h;
  h.major_version = 1;
  h.magic_number = 0x5F0F3CF5;
  h.units_per_em = 1000;
  h.loca_format = f;
  return h;
}

TEST(font_writer, tables_are_padded_sorted_and_summed) {
  struct row {
    size_t tables;
    uint16_t search_range, entry_selector, range_shift;
  };
  // The search fields follow from the table count: for 12 tables the largest power of two is 8, so
  // the range is 8 * 16 = 128, the selector log2(8) = 3 and the shift 12 * 16 - 128 = 64.
  for (const row& r : std::vector<row>{{1, 16, 0, 0}, {12, 128, 3, 64}}) {
    subset::font_assembler a = subset::new_assembler(sfnt::truetype_version);
    // Stops one short of r.tables because the head table added below makes up the count; the
    // one-table row adds nothing here.
    for (size_t i = 0; i + 1 < r.tables; ++i) {
      uint32_t tag = tag::make("aaaa") + static_cast<uint32_t>(i);
      subset::add_table(a, tag, bytes(5, 0xAB));
    }
    auto h = subset::add_head_table(std::move(a), sample_head(tables::index_to_loc_format::long_offsets));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->index_to_loc_format, tables::index_to_loc_format::long_offsets);
    auto file = subset::assemble(std::move(h).value());
    ASSERT_TRUE(file);
    EXPECT_EQ(binary::be16(&(*file)[4]), r.tables);
    EXPECT_EQ(binary::be16(&(*file)[6]), r.search_range);
    EXPECT_EQ(binary::be16(&(*file)[8]), r.entry_selector);
    EXPECT_EQ(binary::be16(&(*file)[10]), r.range_shift);
    // The checksum adjustment in head is chosen so that the words of the whole file add up to this
    // constant. A field changed after the adjustment was worked out would shift the sum.
    EXPECT_EQ(sum_words(*file), 0xB1B0AFBAu);
    EXPECT_EQ(file->size() % 4, 0u);
    binary::read_cursor c(binary::read_scope{*file});
    auto sfnt = sfnt::read_sfnt_file(c);
    ASSERT_TRUE(sfnt);
    auto dir = std::get<sfnt::offset_table>(sfnt->font);
    uint32_t prev_tag = 0, prev_end = 0;
    for (auto rec : dir.table_records) {
      EXPECT_GT(rec.table_tag, prev_tag);
      if (prev_tag) {
        EXPECT_EQ(rec.offset, (prev_end + 3) / 4 * 4);  // 5 bytes, then 3 of padding
      }
      prev_tag = rec.table_tag;
      prev_end = rec.offset + rec.length;
      if (rec.table_tag != tag::make("head")) {
        EXPECT_EQ(rec.length, 5u);
      }
    }
  }
}

TEST(font_writer, spans_slices_and_replaced_tables) {
  binary::write_buffer out;
  auto span = binary::reserve_span(out, 2);
  EXPECT_EQ(binary::fill_span(out, span, 7).error(), binary::write_error::bad_value);
  uint8_t three[3] = {};
  binary::slice_writer w(three);
  EXPECT_EQ(w.u32(1).error(), binary::write_error::bad_value);
  EXPECT_EQ(w.bytes_written(), 0u);
  subset::font_assembler a = subset::new_assembler(sfnt::truetype_version);
  subset::add_table(a, tag::make("name"), bytes{1});
  subset::add_table(a, tag::make("name"), bytes{2, 3});
  EXPECT_EQ(a.tables.at(tag::make("name")), (bytes{2, 3}));
}

// glyf records: a simple glyph of one point, and composites of the ids given.
bytes simple_glyph(int16_t x) {
  // One contour, a box whose xMax is x, end point 0, no instructions, then flag 0x01: an on-curve
  // point with neither short-delta bit set, so both deltas take 16 bits. The record is 19 bytes,
  // an odd size that short loca offsets cannot address.
  bytes_builder b;
  b.u16(1).u16(0).u16(0).u16(static_cast<uint16_t>(x)).u16(0).u16(0).u16(0).u8(0x01).u16(static_cast<uint16_t>(x));
  b.u16(0);  // y delta, u16 x delta above
  return b.b;
}
bytes composite_glyph(std::vector<uint16_t> parts) {
  bytes_builder b;
  // A contour count of -1 marks a composite. Flag 0x0020 says that another component follows, so
  // it is set on all but the last: {4, 9} writes 0x0020 for 4 and 0 for 9. With the word-arguments
  // bit clear, the two offsets take one byte apiece.
  b.u16(0xFFFF).zeros(8);
  for (size_t i = 0; i < parts.size(); ++i)
    b.u16(i + 1 < parts.size() ? 0x0020 : 0).u16(parts[i]).u8(0).u8(0);
  return b.b;
}

struct font_fixture {
  std::vector<bytes> glyphs;
  uint16_t long_metrics = 0;  // 0: one per glyph
  std::vector<std::pair<uint16_t, uint16_t>> cmap;  // (code, glyph), format 4 via our own writer
  uint32_t post_version = 0x00020000;

  // The tables have to agree on the glyph count: loca gets one offset more than there are glyphs,
  // maxp gets n, and hmtx gets n bearings but advances for just the first longs glyphs.
  bytes build() const {
    bytes_builder glyf, loca;
    for (const bytes& g : glyphs) {
      loca.u32(static_cast<uint32_t>(glyf.size()));
      glyf.raw(g);
    }
    loca.u32(static_cast<uint32_t>(glyf.size()));
    uint16_t n = static_cast<uint16_t>(glyphs.size());
    uint16_t longs = long_metrics ? long_metrics : n;
    bytes_builder hhea, hmtx, maxp, post;
    hhea.u32(0x00010000).zeros(30).u16(longs);
    for (uint16_t i = 0; i < n; ++i) {
      if (i < longs) hmtx.u16(500 + i);
      hmtx.u16(10 + i);
    }
    maxp.u32(0x00005000).u16(n);
    post.u32(post_version).u32(0xFFF10000).u16(static_cast<uint16_t>(-75)).u16(50).zeros(20);
    if (post_version == 0x00020000) {
      post.u16(n);
      for (uint16_t i = 0; i < n; ++i) post.u16(0);
    }
    tables::cmap::subset::cmap_mappings m;
    m.plane = font::character_plane::basic_multilingual_plane;
    for (auto [code, glyph] : cmap) m.mappings[font::unicode_char{code}] = glyph;
    binary::write_buffer cmap_out;
    auto built = tables::cmap::subset::build_cmap(m);
    (void)tables::cmap::subset::write_owned_cmap(cmap_out, *built);
    return test::make_sfnt({{"OS/2", bytes(96, 0)},
                            {"cmap", std::move(cmap_out).take()},
                            {"glyf", glyf.b},
                            {"head", test::make_head(1000, 1)},
                            {"hhea", hhea.b},
                            {"hmtx", hmtx.b},
                            {"loca", loca.b},
                            {"maxp", maxp.b},
                            {"post", post.b}});
  }
};

struct opened {
  bytes file;
  std::optional<sfnt::sfnt_table_source> source;
  // Reads from the member because b has been moved from. An unreadable file leaves source empty,
  // and table() needs it set.
  explicit opened(bytes b) : file(std::move(b)) {
    binary::read_cursor c(binary::read_scope{file});
    auto f = sfnt::read_sfnt_file(c);
    if (f) source = *f->table_source(0);
  }
  // Returns a copy, so the bytes outlive a temporary opened. An absent table and one that fails to
  // load both come back empty.
  bytes table(const char (&t)[5]) const {
    auto b = source->table_bytes(tag::make(t));
    if (!b || !*b) return {};
    return bytes((*b)->bytes.begin(), (*b)->bytes.end());
  }
};

TEST(glyf_subset, composites_bring_their_components_and_are_renumbered) {
  tables::glyf::glyf_table t;
  std::vector<bytes> raw = {simple_glyph(1), simple_glyph(2), simple_glyph(3), simple_glyph(4),
                            simple_glyph(5), composite_glyph({4, 9}), composite_glyph({3}),
                            simple_glyph(8), composite_glyph({12}), composite_glyph({4, 9})};
  for (const bytes& g : raw) {
    auto parsed = tables::glyf::read_glyph(binary::read_scope{g});
    ASSERT_TRUE(parsed);
    t.records.push_back({tables::glyf::present_record{parsed->number_of_contours, binary::read_scope{g}}});
  }
  // 9 refers to itself: it keeps its place; 4 is appended once.
  auto s = tables::glyf::subset::subset_glyf(t, std::vector<uint16_t>{0, 9});
  ASSERT_TRUE(s);
  ASSERT_EQ(tables::glyf::subset::glyph_count(*s), 3u);
  EXPECT_EQ(tables::glyf::subset::old_glyph_id(*s, 2), 4);
  // Glyph 9 refers to 4 and 9. The kept order is 0, 9, 4, so its components become 2 and 1.
  const auto& c = std::get<tables::glyf::composite_data>(std::get<tables::glyf::glyph>(s->entries[1].record.r).data);
  EXPECT_EQ(c.glyphs[0].glyph_index, 2);
  EXPECT_EQ(c.glyphs[1].glyph_index, 1);

  // An id asked twice: two entries, the map keeps the last place, components the first.
  auto twice = tables::glyf::subset::subset_glyf(t, std::vector<uint16_t>{3, 3, 6});
  ASSERT_TRUE(twice);
  // The entries are 3, 3, 6: the map gives 3 its later place 1, while the component of glyph 6
  // points to place 0. Glyph 7 was not kept and reads as 0.
  EXPECT_EQ(subset::new_glyph_id(twice->old_to_new, 3), 1);
  EXPECT_EQ(subset::new_glyph_id(twice->old_to_new, 7), 0);
  const auto& c6 = std::get<tables::glyf::composite_data>(std::get<tables::glyf::glyph>(twice->entries[2].record.r).data);
  EXPECT_EQ(c6.glyphs[0].glyph_index, 0);

  // Glyph 8 exists but its component 12 does not; 10 is itself one past the last of the ten
  // records.
  EXPECT_EQ(tables::glyf::subset::subset_glyf(t, std::vector<uint16_t>{8}).error(), read_error::bad_index);
  EXPECT_EQ(tables::glyf::subset::subset_glyf(t, std::vector<uint16_t>{10}).error(), read_error::bad_index);
}

TEST(font_subset, truetype_subsets_rebuild_their_tables) {
  font_fixture f;
  f.glyphs = {simple_glyph(1), simple_glyph(2), simple_glyph(3), simple_glyph(4), simple_glyph(5),
              composite_glyph({3, 7}), simple_glyph(6), simple_glyph(7)};
  f.cmap = {{0x41, 3}, {0x42, 5}, {0x43, 6}};
  opened font(f.build());
  ASSERT_TRUE(font.source);
  // The order of the request sets the new numbers: 0, 5, 3 become 0, 1, 2. Composite 5 uses 3,
  // already listed, and 7, which is appended as 3.
  auto out = subset::make_subset(*font.source, std::vector<uint16_t>{0, 5, 3}, tables::cmap::subset::cmap_target::unrestricted, false);
  ASSERT_TRUE(out) << out.error().display();
  EXPECT_EQ(sum_words(*out), 0xB1B0AFBAu);
  opened sub(*out);
  ASSERT_TRUE(sub.source);
  EXPECT_FALSE(sub.source->has_table(tag::make("OS/2")));
  // Glyphs 0, 5, 3 asked; 7 follows as the composite's second component.
  bytes hmtx = sub.table("hmtx");
  ASSERT_EQ(hmtx.size(), 16u);
  EXPECT_EQ(binary::be16(&hmtx[4]), 505);
  EXPECT_EQ(binary::be16(&hmtx[12]), 507);
  bytes post = sub.table("post");
  // Version 3 ends with the 32-byte header, so the name indexes of the version 2 source are gone
  // while its italic angle of -15 degrees is carried over.
  ASSERT_EQ(post.size(), 32u);
  EXPECT_EQ(binary::be32(&post[0]), 0x00030000u);
  EXPECT_EQ(binary::be32(&post[4]), 0xFFF10000u);
  bytes cmap_bytes = sub.table("cmap");
  binary::read_cursor cc(binary::read_scope{cmap_bytes});
  auto cmap = cmap::read_cmap(cc);
  ASSERT_TRUE(cmap);
  auto st = cmap::read_record_subtable(*cmap, cmap->encoding_records[0]);
  EXPECT_EQ(**st->lookup(0x41), 2);  // glyph 3 is new glyph 2
  EXPECT_EQ(**st->lookup(0x42), 1);
  EXPECT_EQ(st->lookup(0x43)->value_or(0), 0);  // glyph 6 was not kept
}

TEST(font_subset, metrics_edges_and_missing_tables) {
  font_fixture mono;
  mono.glyphs = {simple_glyph(1), simple_glyph(2), simple_glyph(3)};
  mono.long_metrics = 1;
  mono.cmap = {{0x41, 1}};
  opened font(mono.build());
  auto out = subset::make_subset(*font.source, std::vector<uint16_t>{2, 0}, tables::cmap::subset::cmap_target::unrestricted, false);
  ASSERT_TRUE(out);
  bytes hmtx = opened(*out).table("hmtx");
  // The source holds one advance for three glyphs, but the subset writes a full pair per glyph:
  // (500, 12) for glyph 2, then (500, 10) for glyph 0.
  ASSERT_EQ(hmtx.size(), 8u);
  EXPECT_EQ(binary::be16(&hmtx[0]), 500);  // the last long advance
  EXPECT_EQ(binary::be16(&hmtx[2]), 12);   // with glyph 2's own bearing
  EXPECT_EQ(binary::be16(&hmtx[6]), 10);

  // No long metrics: no advance to give, so no subset (the font goes in whole).
  bytes file = mono.build();
  opened zero(file);
  bytes hhea = zero.table("hhea");
  // Finds where hhea sits in the file so that its long-metric count, two bytes at offset 34, can
  // be zeroed in place.
  auto rec = zero.source->table().find_table_record(tag::make("hhea"));
  file[rec->offset + 34] = 0;
  file[rec->offset + 35] = 0;
  opened no_long(file);
  auto failed = subset::make_subset(*no_long.source, std::vector<uint16_t>{0}, tables::cmap::subset::cmap_target::unrestricted, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), binary::read_write_error(read_error::bad_index));

  auto empty = subset::make_subset(*font.source, std::vector<uint16_t>{}, tables::cmap::subset::cmap_target::unrestricted, false);
  ASSERT_TRUE(empty);
  opened e(*empty);
  EXPECT_EQ(e.table("hmtx").size(), 0u);
  // loca holds one offset more than there are glyphs, so an empty subset still has a single
  // four-byte offset.
  EXPECT_EQ(e.table("loca").size(), 4u);

  // CFF2 outlines only: the TrueType path, which finds no loca.
  bytes cff2 = test::make_sfnt({{"CFF2", bytes(8, 0)}, {"cmap", font.table("cmap")}, {"head", test::make_head()},
                                {"maxp", font.table("maxp")}});
  opened c2(cff2);
  auto r = subset::make_subset(*c2.source, std::vector<uint16_t>{0}, tables::cmap::subset::cmap_target::unrestricted, false);
  EXPECT_EQ(r.error(), binary::read_write_error(read_error::missing_value));
}

TEST(font_subset, whole_font_rewrites_glyf_and_drops_unlisted_loca) {
  font_fixture f;
  f.glyphs = {simple_glyph(1), composite_glyph({0})};
  f.cmap = {{0x41, 1}};
  opened font(f.build());
  std::vector<uint32_t> tags = {tag::make("head"), tag::make("glyf"), tag::make("loca"), tag::make("maxp"),
                                tag::make("cmap")};
  auto out = subset::whole_font(*font.source, tags);
  ASSERT_TRUE(out);
  opened whole(*out);
  // The first glyph is 19 bytes, so the composite starts at an odd offset; equal bytes show that
  // the rewrite adds no padding between glyphs.
  EXPECT_EQ(whole.table("glyf"), font.table("glyf"));
  EXPECT_TRUE(whole.source->has_table(tag::make("loca")));
  EXPECT_FALSE(whole.source->has_table(tag::make("hmtx")));
  EXPECT_EQ(sum_words(*out), 0xB1B0AFBAu);
  // A listed tag that the font lacks fails the whole call; it is not skipped.
  std::vector<uint32_t> absent = {tag::make("kern")};
  EXPECT_EQ(subset::whole_font(*font.source, absent).error(), binary::read_write_error(read_error::missing_value));
}

}  // namespace
}  // namespace zelvar::glyphery
