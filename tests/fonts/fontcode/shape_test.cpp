// The shaping entries over a small font compiled from a feature file, code
// point lists and their preprocessing, CFF facts, glyph names and subsets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/abort.h"
#include "fixture.h"
#include "fonts/fontcode/embed.h"
#include "fonts/fontcode/preprocess.h"
#include "fonts/fontcode/shape.h"
#include "fonts/glyphery/tag.h"
#include "support/scratch.h"

namespace zelvar::fontcode {
namespace {

using glyphery::tag::make;

// The fixture font's bytes; empty with `why` set when fontTools is missing.
std::vector<uint8_t> build_fixture(std::string& why) {
  // Static, so one directory serves all calls in the process. The font is still rebuilt at the
  // same path on each call, and the caller gets its own copy of the bytes.
  static zelvar::test::scratch_dir dir;
  const char* root = std::getenv("ZELVAR_SOURCE_DIR");
  std::string source = root ? root : ".";
  std::string out = (dir.path / "bridge.ttf").string();
  std::string command = "/usr/bin/python3 '" + source + "/tests/fonts/shaping/build_font.py' '" + source +
                        "/tests/fonts/fontcode/fixtures/bridge.fea' '" + out + "' > /dev/null 2>&1";
  // A non-zero status doesn't tell a missing module from a broken build, so a second command tries
  // the import alone. If that fails too, the caller gets a reason to skip. If it succeeds, the
  // throw makes the test fail rather than skip.
  if (std::system(command.c_str()) != 0) {
    if (std::system("/usr/bin/python3 -c 'import fontTools' > /dev/null 2>&1") != 0) {
      why = "fontTools (python3-fonttools) is not installed";
      return {};
    }
    throw std::runtime_error("building the bridge fixture failed: " + command);
  }
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<font_object> open_bytes(const std::vector<uint8_t>& bytes) {
  auto f = font_new(font_tables_new(bytes, 0));
  if (!f) throw std::runtime_error(f.message());
  return std::move(f).value();
}

// Glyph ids in the fixture's order after .notdef.
enum glyph : uint16_t { a = 1, b, f_, i_, d, x, f_i, d_sc, d_trk, dotted, acute };

// Turns text into shaper input, one glyph per character, before any substitution. The push must
// come before raw_glyphs_add_codepoint, which throws on an empty list.
raw_glyph_list map(font_object& font, std::u32string_view text) {
  raw_glyph_list l;
  for (char32_t c : text) {
    int used = 0;
    raw_glyphs_push(l, lookup_glyph(font, c, 0, false, used), c, 0, false, false, false, false, false, 0);
    raw_glyphs_add_codepoint(l, c);
  }
  return l;
}

std::vector<uint16_t> ids(const shaped_glyph_list& l) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < list_len(l); ++i) out.push_back(glyph_info_get(l, i).glyph_index);
  return out;
}

// Gives each test a freshly built and opened font. GTEST_SKIP returns from SetUp, so without
// fontTools the font stays null and the test body doesn't run.
class Shaping : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    bytes_ = build_fixture(why);
    if (bytes_.empty()) GTEST_SKIP() << why;
    font_ = open_bytes(bytes_);
  }
  // Declared before font_, so it is destroyed after it and the bytes outlast the font opened from
  // them.
  std::vector<uint8_t> bytes_;
  std::unique_ptr<font_object> font_;
};

TEST_F(Shaping, SwitchesLanguagesAndLigatures) {
  std::optional<std::string> error;
  shaping_switches none{};
  // With no switch on, the mask still has three bits set, so some features apply without being
  // asked for.
  EXPECT_EQ(switches_mask(none).bits, 0x4001000100u);
  shaping_switches five{}, six{}, both{};
  // Index 5 overrides index 4 rather than adding to it: with both on, the mask equals the one for
  // index 5 alone.
  five[4] = true, six[5] = true, both[4] = both[5] = true;
  EXPECT_EQ(switches_mask(both), switches_mask(six));
  EXPECT_NE(switches_mask(five), switches_mask(six));

  shaping_switches liga{};
  liga[0] = true;
  auto l = shape_with_switches(*font_, make("latn"), make("DFLT"), true, liga, map(*font_, U"fix"), error);
  EXPECT_EQ(error, std::nullopt);
  // Three characters become three glyphs, but not one to one: f and i join into f_i, and x splits
  // into a and b.
  EXPECT_EQ(ids(l), (std::vector<uint16_t>{f_i, a, b})) << "liga, and ccmp always on";
  auto first = glyph_info_get(l, 0);
  // The ligature keeps both of its characters, so code point indexes 0 and 1 are valid and index 2
  // throws. The second half of the split x is marked as a duplicate.
  EXPECT_EQ(first.codepoint_count, 2u);
  EXPECT_EQ(glyph_info_codepoint(l, 0, 1), U'i');
  EXPECT_TRUE(glyph_info_get(l, 2).multi_subst_dup);
  EXPECT_THROW(glyph_info_codepoint(l, 0, 2), abort::program_error);
  EXPECT_THROW(glyph_info_get(l, 3), abort::program_error);

  // "DFLT" is the default language system; a language the script lacks falls back to it.
  auto dflt = shape_with_switches(*font_, make("latn"), make("DFLT"), true, none, map(*font_, U"d"), error);
  EXPECT_EQ(ids(dflt), std::vector<uint16_t>{d});
  // Tags have four characters, hence the trailing space. TRK has its own form of d, while DEU
  // below gives the same glyph as DFLT.
  auto trk = shape_with_switches(*font_, make("latn"), make("TRK "), true, none, map(*font_, U"d"), error);
  EXPECT_EQ(ids(trk), std::vector<uint16_t>{d_trk});
  auto deu = shape_with_switches(*font_, make("latn"), make("DEU "), true, none, map(*font_, U"d"), error);
  EXPECT_EQ(ids(deu), std::vector<uint16_t>{d});

  feature_list features;
  EXPECT_EQ(feature_list_push(features, make("smcp"), 0), 0);
  EXPECT_EQ(feature_list_push(features, make("salt"), -1), 0);
  // Alternates are passed counting from one and stored counting from zero, so 3 is kept as 2 and 0
  // as no alternate. The result is 1 for this positive value and 0 for 0 and -1, yet all three
  // calls add an entry, as this one lands at entries[2].
  EXPECT_EQ(feature_list_push(features, make("salt"), 3), 1);
  EXPECT_EQ(features.entries[2].alternate, std::optional<size_t>(2));
  EXPECT_EQ(features.entries[0].alternate, std::nullopt);
  auto sc = shape(*font_, make("latn"), make("DFLT"), true, features, map(*font_, U"d"), error);
  EXPECT_EQ(ids(sc), std::vector<uint16_t>{d_sc});
}

TEST_F(Shaping, PositionsMarksAndKerning) {
  std::optional<std::string> error;
  auto l = shape_with_switches(*font_, make("latn"), make("DFLT"), true, {}, map(*font_, U"ab\u0301"), error);
  ASSERT_EQ(list_len(l), 3u);
  EXPECT_TRUE(glyph_positions_any_mark(l));
  EXPECT_FALSE(glyph_positions_any_cursive(l));
  auto mark = glyph_position_get(l, 2);
  EXPECT_EQ(mark.kind, placement_kind::mark_anchor);
  // The base is a position in the list, not a glyph id: 1 is the second entry, the b, whose glyph
  // id is 2.
  EXPECT_EQ(mark.base_index, 1u);
  EXPECT_EQ(mark.anchors, (std::array<int16_t, 4>{250, 600, 100, 0}));
  auto kerned = glyph_position_get(l, 0);
  // The pair adjustment may arrive as plain kerning or as a distance placement. Either form passes
  // as long as it moves by -50.
  EXPECT_TRUE(kerned.kerning == -50 || (kerned.kind == placement_kind::distance && kerned.dx == -50))
      << kerned.kerning << " " << kerned.dx;

  EXPECT_TRUE(font_has_small_caps(*font_, make("latn"), make("DFLT")));
  EXPECT_FALSE(font_has_all_small_caps(*font_, make("latn"), make("DFLT")));
  EXPECT_TRUE(font_has_small_caps(*font_, make("cyrl"), make("DFLT"))) << "through the DFLT script";
}

TEST_F(Shaping, MalformedGsubStillPositions) {
  // majorVersion 2 in the GSUB header.
  auto bytes = bytes_;
  // Walks the font's table directory: the table count is at byte 4, and 16-byte records start at
  // byte 12 with the table's offset 8 bytes into each.
  uint16_t n = glyphery::binary::be16(&bytes[4]);
  for (uint16_t k = 0; k < n; ++k) {
    const uint8_t* r = &bytes[12 + 16 * k];
    // Numbers are big-endian, so byte 1 of the table is the low half of majorVersion, and writing
    // 2 there turns 0x0001 into 0x0002.
    if (glyphery::binary::be32(r) == make("GSUB")) bytes[glyphery::binary::be32(r + 8) + 1] = 2;
  }
  auto font = open_bytes(bytes);
  std::optional<std::string> error;
  auto l = shape_with_switches(*font, make("latn"), make("DFLT"), true, {}, map(*font, U"b\u0301"), error);
  // The failure comes back through the error argument, not as an exception, and the list is still
  // returned with both glyphs in it.
  EXPECT_EQ(error, "unexpected data version");
  ASSERT_EQ(list_len(l), 2u);
  EXPECT_EQ(glyph_position_get(l, 1).kind, placement_kind::mark_anchor) << "positioning still runs";
  // The query answers false when the table can't be read, rather than throwing.
  EXPECT_FALSE(font_has_small_caps(*font, make("latn"), make("DFLT")));
}

TEST(RawGlyphs, Contracts) {
  raw_glyph_list l;
  // A code point is attached to a glyph already in the list, so an empty list is refused. So are a
  // surrogate as the character and 4 as the variation, while 16 is accepted below.
  EXPECT_THROW(raw_glyphs_add_codepoint(l, 'a'), abort::program_error);
  EXPECT_THROW(raw_glyphs_push(l, 1, 0xD800, 0, false, false, false, false, false, 0), abort::program_error);
  EXPECT_THROW(raw_glyphs_push(l, 1, 'a', 0, false, false, false, false, false, 4), abort::program_error);
  // Character 0 stands for a glyph with no character of its own, so its origin is not a character.
  raw_glyphs_push(l, 1, 0, 0, false, false, false, false, false, 16);
  EXPECT_FALSE(l.glyphs[0].origin.is_char);
  EXPECT_EQ(l.glyphs[0].variation, glyphery::gsub::variation_selector::vs16);
}

std::u32string prepared(const char* script, std::u32string text) {
  auto l = codepoint_list_new(text.size());
  for (char32_t c : text) codepoint_list_push(c, l);
  // make() takes an array of five chars, so the pointer is cast to one. The script must therefore
  // point at exactly four letters and their terminating zero.
  preprocess_codepoints(l, make(*reinterpret_cast<const char(*)[5]>(script)));
  std::u32string out;
  for (size_t i = 0; i < list_len(l); ++i) out += codepoint_list_get(i, l);
  return out;
}

TEST(Preprocess, ScriptSteps) {
  struct row {
    const char* script;
    std::u32string in, out;
  };
  // The rows cover a dotted circle put between forbidden pairs, vowels split or letters composed,
  // a joiner moved before the virama, and marks sorted by class. The last row repeats the first
  // text under latn and expects no change, so the step depends on the script passed in and not on
  // the characters.
  const row rows[] = {
      {"deva", U"\u0905\u093E", U"\u0905\u25CC\u093E"},
      {"deva", U"\u0930\u094D\u0907", U"\u0930\u094D\u25CC\u0907"},
      {"beng", U"\u09CB", U"\u09C7\u09BE"},
      {"beng", U"\u09AF\u09BC\u0995", U"\u09DF\u0995"},
      {"knda", U"\u0CB0\u0CCD\u200D\u0C95", U"\u0CB0\u200D\u0CCD\u0C95"},
      {"sinh", U"\u0DDD", U"\u0DD9\u0DCF\u0DCA"},
      {"latn", U"a\u0301\u0323", U"a\u0323\u0301"},
      {"hebr", U"\u05D1\u05B7\u05BC", U"\u05D1\u05BC\u05B7"},
      {"latn", U"\u0905\u093E", U"\u0905\u093E"},
  };
  for (const row& r : rows) EXPECT_EQ(prepared(r.script, r.in), r.out) << r.script;

  // A long run of forbidden pairs stays linear and grows by one per pair.
  std::u32string many;
  for (int i = 0; i < 100000; ++i) many += U"\u0905\u093E";
  // 200000 code points go in and 300000 must come out.
  EXPECT_EQ(prepared("deva", many).size(), many.size() * 3 / 2);

  // The shapers' own steps run through the bridge too: SARA AM splits.
  EXPECT_EQ(prepared("thai", U"\u0E01\u0E48\u0E33"), U"\u0E01\u0E4D\u0E48\u0E32");
}

TEST(Preprocess, CombiningClassesAndContracts) {
  // These are shaping classes and can differ from Unicode's own, which are 10 for U+05B0 and 103
  // for U+0E38. U+0301 keeps its 230.
  EXPECT_EQ(combining_class(0x05B0), 22);
  EXPECT_EQ(combining_class(0x0E38), 3);
  EXPECT_EQ(combining_class(0x0301), 230);
  EXPECT_EQ(combining_class(0x0041), 0);
  EXPECT_THROW(combining_class(0x110000), abort::program_error);
  // The argument is a capacity, not a length: after the refused surrogate the list is still empty,
  // so reading index 0 throws.
  auto l = codepoint_list_new(1);
  EXPECT_THROW(codepoint_list_push(0xDC00, l), abort::program_error);
  EXPECT_THROW(codepoint_list_get(0, l), abort::program_error);
}

}  // namespace
}  // namespace zelvar::fontcode
