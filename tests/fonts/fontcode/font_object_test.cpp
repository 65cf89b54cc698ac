// Font sources, font objects and their values.
#include <gtest/gtest.h>

#include "base/abort.h"
#include "fixture.h"
#include "fonts/font_tables.h"
#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::fontcode {
namespace {

using namespace test;
using namespace std::literals;
using glyphery::tag::make;

TEST(Bridge, CopiesTextUpToTheFirstNulAndChecksScalarValues) {
  const uint8_t text[] = {'a', 'b', 0, 'c'};
  // Copying as a C string stops before the NUL and loses the 'c'; the byte copy on the next line
  // goes by length and keeps the NUL as its third byte.
  EXPECT_EQ(copy_c_string(text), "ab");
  EXPECT_EQ(collector_bytes(std::span<const uint8_t>(text, 3)).length(), 3);
  // 0xD800 is a surrogate and 0x110000 lies past the last code point. Both are replaced here,
  // while require_scalar_value throws for such a value.
  EXPECT_EQ(scalar_or_replacement(0xD800), U'\uFFFD');
  EXPECT_EQ(scalar_or_replacement(0x110000), U'\uFFFD');
  EXPECT_EQ(scalar_or_replacement(0x1F600), U'\U0001F600');
  EXPECT_THROW(require_scalar_value(0xDFFF), abort::program_error);
}

std::vector<uint8_t> collection(const std::vector<std::vector<uint8_t>>& faces) {
  // Each face's sfnt is copied whole and its table offsets moved by where it lands.
  bytes_builder b;
  b.tag("ttcf").u16(1).u16(0).u32(static_cast<uint32_t>(faces.size()));
  // Places are computed in two passes that must agree: this one writes where each face will start,
  // the later one moves the tables by the same amount. With three faces the header takes 12 + 4 *
  // 3 bytes, so the first face starts at 24.
  uint32_t at = static_cast<uint32_t>(12 + 4 * faces.size());
  for (const auto& f : faces) {
    b.u32(at);
    at += static_cast<uint32_t>(f.size());
  }
  uint32_t base = static_cast<uint32_t>(12 + 4 * faces.size());
  // Taken by value, because the table offsets are patched before the face is written.
  for (auto f : faces) {
    uint16_t n = glyphery::binary::be16(&f[4]);
    for (uint16_t i = 0; i < n; ++i) {
      // The table count is at byte 4 of a face and the 16-byte directory records start at byte 12,
      // with the offset 8 bytes into each; for i = 1 that is byte 36. Offsets in a collection
      // count from the start of the whole file, hence the added base.
      uint8_t* p = &f[12 + 16 * i + 8];
      uint32_t o = glyphery::binary::be32(p) + base;
      p[0] = static_cast<uint8_t>(o >> 24), p[1] = static_cast<uint8_t>(o >> 16), p[2] = static_cast<uint8_t>(o >> 8),
      p[3] = static_cast<uint8_t>(o);
    }
    b.raw(f);
    base += static_cast<uint32_t>(f.size());
  }
  return b.b;
}

// Without glyf, so that a whole file needs no loca.
table_list face_with_glyphs(uint16_t n) {
  auto t = basic_tables();
  drop_table(t, "glyf");
  set_table(t, "maxp", make_maxp(n));
  return t;
}

TEST(FontSource, OpensFacesOfCollectionsAndSingleFonts) {
  // The glyph counts 3, 4 and 5 are the one difference between the faces, so they tell which face
  // was opened: index 2 must give 5.
  auto ttc = collection({sfnt(face_with_glyphs(3)), sfnt(face_with_glyphs(4)), sfnt(face_with_glyphs(5))});
  EXPECT_EQ(font_count(ttc), 3u);
  auto third = font_tables_new(ttc, 2);
  ASSERT_NE(third, nullptr);
  auto f = font_new(std::move(third));
  ASSERT_TRUE(f.ok()) << f.message();
  EXPECT_EQ((*f)->num_glyphs(), 5);
  EXPECT_EQ(font_tables_new(ttc, 3), nullptr);

  // A face of a collection comes out as a stand-alone sfnt with its own tables.
  bytes::bytes file;
  ASSERT_EQ(font_file_bytes(**f, file), 0);
  EXPECT_EQ(glyphery::binary::be32(file.data()), 0x00010000u);
  auto again = font_tables_new(file.span(), 0);
  ASSERT_NE(again, nullptr);
  size_t length = 0;
  EXPECT_EQ(again->query(make("maxp"), nullptr, length), 0);

  auto single = sfnt(basic_tables());
  EXPECT_EQ(font_count(single), 1u);
  EXPECT_NE(font_tables_new(single, 5), nullptr) << "a single font ignores the face index";
}

TEST(FontSource, RefusesUnknownMagicAndTablesOutsideTheFile) {
  auto mac = sfnt(basic_tables());
  // The bytes spell "true", another tag that sfnt files can start with; it is refused, and the
  // font count is then 0 rather than 1.
  mac[0] = 't', mac[1] = 'r', mac[2] = 'u', mac[3] = 'e';
  EXPECT_EQ(font_tables_new(mac, 0), nullptr);
  EXPECT_EQ(font_count(mac), 0u);
  EXPECT_EQ(font_count(std::vector<uint8_t>{0, 1}), 0u);

  auto cut = sfnt(basic_tables());
  cut.resize(cut.size() - 8);  // the last table now runs past the end
  EXPECT_EQ(font_tables_new(cut, 0), nullptr);
}

TEST(FontSource, TableQueryNeedsRoomForTheWholeTable) {
  auto f = open(basic_tables());
  ASSERT_TRUE(f);
  size_t length = 0;
  ASSERT_EQ(table_bytes(*f, make("maxp"), nullptr, length), 0);
  EXPECT_EQ(length, 6u);
  std::vector<uint8_t> dest(length, 0xEE);
  // A separate variable, because the length is passed by reference and the full value is needed
  // again for the successful copy below.
  size_t short_length = length - 1;
  EXPECT_EQ(table_bytes(*f, make("maxp"), dest.data(), short_length), 1);
  EXPECT_EQ(dest[0], 0xEE) << "nothing copied";
  EXPECT_EQ(table_bytes(*f, make("maxp"), dest.data(), length), 0);
  // maxp is a 4-byte version and a 16-bit glyph count, so byte 5 is the low byte of the 8 glyphs.
  EXPECT_EQ(dest[5], 8);
  EXPECT_EQ(table_bytes(*f, make("GSUB"), nullptr, length), 1);

  auto head = font_tables::get_table(*f, make("head"));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->length(), 54);
  EXPECT_FALSE(font_tables::get_table(*f, make("GPOS")));
}

std::vector<uint8_t> woff_of(const table_list& tables) {
  // Stored, uncompressed tables only.
  bytes_builder b;
  // A WOFF header is 44 bytes and each directory entry 20, so the first table starts right behind
  // them. The total lengths in the header are written as 0, and the file is still expected to
  // open.
  uint32_t dir_end = static_cast<uint32_t>(44 + 20 * tables.size());
  b.tag("wOFF").u32(0x00010000).u32(0).u16(static_cast<unsigned>(tables.size())).u16(0).u32(0).u16(1).u16(0);
  b.u32(0).u32(0).u32(0).u32(0).u32(0);
  uint32_t at = dir_end;
  for (const auto& [t, bytes] : tables) {
    auto n = static_cast<uint32_t>(bytes.size());
    // The stored and the original length are the same, which marks the table as not compressed.
    b.tag(t.c_str()).u32(at).u32(n).u32(n).u32(0);
    // Rounds up to a multiple of four, so the 54 bytes of head take 56. The padding written below
    // has to match; its outer % 4 turns a padding of 4 into 0 for tables already aligned.
    at += (n + 3) / 4 * 4;
  }
  for (const auto& [t, bytes] : tables) b.raw(bytes).zeros((4 - bytes.size() % 4) % 4);
  return b.b;
}

TEST(FontSource, WholeFileOfWoffNeedsHeadAndMaxp) {
  auto with = font_tables_new(woff_of(face_with_glyphs(8)), 0);
  ASSERT_NE(with, nullptr);
  bytes::bytes file;
  EXPECT_EQ(with->whole_file(file), 0);
  EXPECT_GT(file.length(), 0);

  auto t = face_with_glyphs(8);
  drop_table(t, "maxp");
  // Opening does not ask for maxp; its absence shows when the tables are put together into a file.
  auto without = font_tables_new(woff_of(t), 0);
  ASSERT_NE(without, nullptr);
  EXPECT_NE(without->whole_file(file), 0);
}

// A provider over a fixed set of tables, counting its finishes.
class map_provider : public external_provider {
 public:
  // finished is a plain pointer to the test's counter, so the count can still be read after the
  // provider is gone; the counter has to outlive it.
  map_provider(std::map<uint32_t, std::vector<uint8_t>> tables, int* finished)
      : tables_(std::move(tables)), finished_(finished) {}
  // A length of 0 on entry asks for the size; any other value is the room in dest, and it is cut
  // down to what was copied. An empty table therefore answers 0 with length 0, while a missing one
  // answers 1.
  int table_query(uint32_t tag, uint8_t* dest, size_t& length) override {
    auto it = tables_.find(tag);
    if (it == tables_.end()) return 1;
    if (length == 0) {
      length = it->second.size();
      return 0;
    }
    length = std::min(length, it->second.size());
    std::copy_n(it->second.begin(), length, dest);
    return 0;
  }
  int whole_file(bytes::bytes&) override { return 1; }
  void finish() override { ++*finished_; }

 private:
  std::map<uint32_t, std::vector<uint8_t>> tables_;
  int* finished_;
};

TEST(FontSource, ProviderEmptyTableIsAbsentButReadsEmpty) {
  int finished = 0;
  std::map<uint32_t, std::vector<uint8_t>> tables;
  for (const auto& [t, b] : basic_tables()) tables[*glyphery::tag::from_text(t)] = b;
  tables[make("CFF ")] = {};
  {
    // Ownership passes from the provider to the source and then to the font object. The block ends
    // the font's life before the counter is checked, and a count of 1 shows that the moves caused
    // no extra finish.
    auto source = std::make_unique<font_source>(std::make_unique<map_provider>(tables, &finished));
    EXPECT_FALSE(source->has_table(make("CFF ")));
    auto cff = source->table_bytes(make("CFF "));
    ASSERT_TRUE(cff && *cff);
    EXPECT_TRUE((*cff)->bytes.empty());
    auto f = font_new(std::move(source));
    ASSERT_TRUE(f.ok()) << f.message();
    EXPECT_FALSE(tables_have_cff(**f));
  }
  EXPECT_EQ(finished, 1);
}

TEST(FontObject, OutlineKindFollowsTablePrecedence) {
  struct row {
    std::vector<std::string> tables;
    outline_kind kind;
  };
  // The rows fix what wins when several tables are present: SVG and sbix go before glyf, but CFF
  // goes before CBDT. EBDT alone counts as no outline at all.
  const row rows[] = {
      {{"glyf"}, outline_kind::ttf},          {{"CFF "}, outline_kind::cff},
      {{"glyf", "SVG "}, outline_kind::svg},  {{"glyf", "sbix"}, outline_kind::bitmap},
      {{"CBDT"}, outline_kind::bitmap},       {{"EBDT"}, outline_kind::none},
      {{"CFF ", "CBDT"}, outline_kind::cff},
  };
  for (const row& r : rows) {
    auto t = basic_tables();
    // basic_tables() already has a glyf, which would take part in rows that do not name it. Four
    // zero bytes are enough as content, since the kind follows from which tables are present.
    drop_table(t, "glyf");
    for (const auto& name : r.tables) set_table(t, name, {0, 0, 0, 0});
    auto f = open(t);
    ASSERT_TRUE(f);
    EXPECT_EQ(get_outline_kind(*f), r.kind) << r.tables.front();
  }
  auto t = basic_tables();
  set_table(t, "sbix", {0, 0, 0, 0});
  auto f = open(t);
  // The glyf of the fixture is empty but listed in the file, and it counts as present, unlike the
  // empty table from a provider above. It is still sbix that decides the format.
  EXPECT_TRUE(tables_have_glyf(*f));
  EXPECT_EQ(font_tables::outline_format(*f), fonts::glyph_format::bitmap_images);
}

TEST(FontObject, MissingRequiredTablesAndCmapsFail) {
  // An empty drop or cmap leaves that part of the basic font alone. The (3,3) row has a
  // well-formed subtable, so its failure is down to the platform and encoding pair.
  struct row {
    std::string drop;
    std::vector<cmap_record> cmap;
    std::string error;
  };
  const row rows[] = {
      {"hhea", {}, "an expected data value was missing"},
      {"cmap", {}, "an expected data value was missing"},
      {"", {{3, 3, format12({{1, 1}})}}, "no suitable cmap subtable"},
  };
  for (const row& r : rows) {
    auto t = basic_tables();
    if (!r.drop.empty()) drop_table(t, r.drop);
    if (!r.cmap.empty()) set_table(t, "cmap", make_cmap(r.cmap));
    auto bytes = sfnt(t);
    auto f = font_new(font_tables_new(bytes, 0));
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.message(), r.error);
  }
}

// For tests that need just the glyph: the selector reported through used is thrown away.
uint16_t glyph_of(font_object& f, uint32_t c, int selector = 0, bool presentation = false) {
  int used = 0;
  return lookup_glyph(f, c, selector, presentation, used);
}

TEST(FontObject, ChoosesTheCmapByRuleThenTableOrder) {
  auto t = basic_tables();
  // In both cmaps of this test the record that should lose comes first, so simply taking the first
  // usable one would fail.
  set_table(t, "cmap", make_cmap({{0, 3, format12({{'A', 2}})}, {3, 1, format12({{'A', 1}})}}));
  EXPECT_EQ(glyph_of(*open(t), 'A'), 1) << "(3,1) before (0,3)";
  set_table(t, "cmap", make_cmap({{3, 0, format12({{0xF041, 5}})}, {0, 3, format12({{'A', 2}})}}));
  EXPECT_EQ(glyph_of(*open(t), 'A'), 2) << "(0,3) before (3,0)";
}

TEST(FontObject, SymbolCmapMovesCodesByFirstCharIndex) {
  auto t = basic_tables();
  set_table(t, "cmap", make_cmap({{3, 0, format12({{0xF041, 5}})}}));
  os2_fields o;
  // The first character at 0xF020 instead of 0x20 shifts codes by 0xF000: 0x41 finds the glyph
  // stored at 0xF041, while 0x42 would be 0xF042, which is not mapped.
  o.first_char = 0xF020;
  set_table(t, "OS/2", make_os2(o));
  auto f = open(t);
  EXPECT_EQ(glyph_of(*f, 0xF041), 5);
  EXPECT_EQ(glyph_of(*f, 0x0041), 5);
  EXPECT_EQ(glyph_of(*f, 0x0042), 0);
}

TEST(FontObject, MacRomanCmapFallsBackToSymbolCodes) {
  auto t = basic_tables();
  // 0x8E is the Mac Roman code for U+00E9, so a character has to be converted before the subtable
  // is read. 0xF041 has no Mac Roman code and ends up at 0x41.
  set_table(t, "cmap", make_cmap({{1, 0, format0({{0x8E, 4}, {0x41, 1}})}}));
  drop_table(t, "OS/2");
  auto f = open(t);
  EXPECT_EQ(glyph_of(*f, 0x00E9), 4);
  EXPECT_EQ(glyph_of(*f, 0xF041), 1) << "outside Mac Roman: tried as a symbol code";
}

TEST(FontObject, PresentationSelectorsAndContracts) {
  auto f = open(basic_tables());
  int used = 0;
  // used is filled in even when no glyph is found. Without a selector it tells the character's
  // default presentation, 16 for the emoji and 15 for 'A' below.
  EXPECT_EQ(lookup_glyph(*f, 0x1F600, 0, true, used), 0);
  EXPECT_EQ(used, 16);
  EXPECT_EQ(lookup_glyph(*f, 'A', 0, false, used), 1);
  EXPECT_EQ(used, 15);
  EXPECT_EQ(lookup_glyph(*f, 'A', 15, true, used), 1) << "glyf outlines satisfy VS15";
  EXPECT_EQ(lookup_glyph(*f, 'A', 2, true, used), 0) << "VS2 is never satisfiable";
  EXPECT_EQ(lookup_glyph(*f, 'A', 1, false, used), 1);
  EXPECT_EQ(used, 1);
  EXPECT_THROW(lookup_glyph(*f, 0xD800, 0, false, used), abort::program_error);
  // Caught by hand because EXPECT_THROW does not look at the message. FAIL is reached when nothing
  // was thrown.
  try {
    lookup_glyph(*f, 'A', 4, false, used);
    FAIL();
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "Invalid variation selector 4");
  }
}

TEST(FontObject, AdvancesAndValidity) {
  auto t = basic_tables();
  // With three long metrics, glyphs 3 to 7 share the advance of glyph 2. Glyph 8 lies past maxp's
  // count and gets 0, not that shared advance.
  set_table(t, "hhea", make_hhea(800, -200, 90, 3));
  set_table(t, "hmtx", make_hmtx({500, 510, 520}, 8));
  auto f = open(t);
  EXPECT_EQ(glyph_hori_advance(*f, 1), 510);
  EXPECT_EQ(glyph_hori_advance(*f, 7), 520) << "past the long metrics: the last one";
  EXPECT_EQ(glyph_hori_advance(*f, 8), 0);
  EXPECT_FALSE(glyph_index_valid(*f, 8));
  EXPECT_TRUE(glyph_index_valid(*f, 7));
  EXPECT_EQ(glyph_vert_advance(*f, 1), -1);

  // The -1 above means that the font has no vertical metrics. With vhea and vmtx added, glyph 3
  // takes the single advance of 1000.
  set_table(t, "vhea", make_hhea(500, -500, 0, 1));
  set_table(t, "vmtx", make_hmtx({1000}, 8));
  EXPECT_EQ(glyph_vert_advance(*open(t), 3), 1000);

  // numberOfHMetrics 0 or a short hmtx answer 0 rather than stop.
  set_table(t, "hhea", make_hhea(800, -200, 90, 0));
  EXPECT_EQ(glyph_hori_advance(*open(t), 1), 0);
}

TEST(FontObject, HeadOs2AndPostValues) {
  auto t = basic_tables();
  os2_fields o;
  o.weight = 700, o.cap_height = 700, o.typo_ascender = 750;
  set_table(t, "OS/2", make_os2(o));
  auto f = open(t);
  auto h = head_values(*f);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->units_per_em, 1000);
  EXPECT_EQ(h->x_min, -10);
  os2_record r;
  std::string_view error;
  ASSERT_EQ(os2_values(*f, r, error), 0);
  EXPECT_EQ(r.us_weight_class, 700);
  // The cap height counts as present because the default version 4 includes it.
  EXPECT_EQ(r.cap_present, 1);
  EXPECT_EQ(r.s_cap_height, 700);
  EXPECT_EQ(r.typo_present, 1);
  EXPECT_EQ(r.s_typo_ascender, 750);

  // Neither table is required for opening, so their absence shows when the values are read:
  // os2_values answers 1 and head_values gives an error.
  drop_table(t, "OS/2");
  drop_table(t, "head");
  auto bare = open(t);
  EXPECT_EQ(os2_values(*bare, r, error), 1);
  EXPECT_EQ(head_values(*bare).message(), "font has no 'head' table");

  auto post = post_values(make_post(-12 << 16, -100, 50, 1));
  EXPECT_EQ(post.italic_angle, -12 << 16);
  EXPECT_EQ(post.underline_thickness, 50);
  EXPECT_EQ(post.is_fixed_pitch, 1u);
  EXPECT_EQ(post_values({}).underline_thickness, 0) << "an unreadable header gives zeros";
}

TEST(FontObject, NameRecordsByScore) {
  // Looks up name id 1, the family, in a table made of just the given records.
  auto name = [](std::vector<name_entry> e) { return get_name(make_name(e), 1); };
  EXPECT_EQ(name({{3, 1, 1033, 1, utf16be(u"win")}, {3, 10, 0, 1, utf16be(u"full")}}), "full");
  EXPECT_EQ(name({{1, 0, 0, 1, {'m', 'a', 'c'}}, {3, 1, 1031, 1, utf16be(u"win")}}), "win");
  // The s suffix makes a u16string that keeps its full length of three; a plain literal would end
  // at the NUL, and the case would not be tested.
  EXPECT_EQ(name({{3, 1, 1033, 1, utf16be(u"a\0b"s)}, {3, 0, 0, 1, utf16be(u"sym")}}), "sym")
      << "a text holding NUL is passed over";
  // An empty text in the better record is still the answer; the search does not go on to the
  // symbol record, as it does for a text with a NUL.
  EXPECT_EQ(name({{3, 0, 0, 1, utf16be(u"sym")}, {3, 1, 1033, 1, {}}}), "");
  EXPECT_EQ(name({{0, 3, 1, 1, utf16be(u"lang")}}), std::nullopt) << "platform 0 with a language";
  auto broken = make_name({{3, 1, 1033, 1, utf16be(u"x")}});
  // Cuts one byte off the two-byte text, so the record reaches past the end of the table and no
  // name is found.
  broken.resize(broken.size() - 1);
  EXPECT_EQ(get_name(broken, 1), std::nullopt);
}

}  // namespace
}  // namespace zelvar::fontcode
