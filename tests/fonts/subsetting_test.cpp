/*
 * Runs subset_font on used-font records and checks what it leaves in them: how glyphs are split
 * into subfonts, which encoding and codes they get, and whether a subset is made. Records from
 * font_of start without tables and exercise the choice of encoding; records from real_font carry
 * an installed font, which the subset, glyph-name and most width checks need. subset_font has to
 * run before the font_bytes_map and pdf_widths calls, which work from the subfonts it adds. Tests
 * that load the installed font are skipped when it is not there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/abort.h"
#include "fonts/font_bytes_map.h"
#include "fonts/glyphery/font.h"
#include "fonts/pdf_widths.h"
#include "fonts/subsetting.h"
#include "log/lock.h"
#include "log/server_log.h"

namespace zelvar::fonts {
namespace {

struct kept_log {
  log::log handle;
  kept_log() {
    auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                  log::lock::new_lock());
    handle = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
  }
  std::string text() {
    std::string all;
    for (const auto& l : log::take_buffered_lines(handle)) all += l + "\n";
    return all;
  }
};

// A table source that answers only whether a table exists.
class tags_only : public glyphery::table_source {
 public:
  explicit tags_only(std::vector<uint32_t> tags) : tags_(std::move(tags)) {}
  // Succeeds with an empty optional instead of an error, so code that reads bytes finds no table
  // even for a tag that has_table accepts.
  glyphery::binary::read_result<std::optional<glyphery::binary::table_data>> table_bytes(uint32_t) const override {
    return std::optional<glyphery::binary::table_data>();
  }
  bool has_table(uint32_t t) const override { return std::find(tags_.begin(), tags_.end(), t) != tags_.end(); }

 private:
  std::vector<uint32_t> tags_;
};

// An origin of 0 stands for a glyph with no single character behind it, such as a ligature.
used_glyph glyph(uint16_t index, char32_t origin, int advance = 500) {
  used_glyph g;
  g.index = index;
  g.origin = origin;
  g.advance = advance;
  return g;
}

// The tests look subfonts up by id 1, which a lone subfont takes over from its record. The default
// permissions allow subsetting; a test that forbids it replaces them.
used_font_record font_of(glyph_format f, std::vector<used_glyph> glyphs, std::optional<cff::cff_font> facts = {}) {
  used_font_record r;
  r.id = 1;
  r.display_name = "Test";
  r.format = f;
  r.glyphs = std::move(glyphs);
  r.cff_facts = std::move(facts);
  r.embedding = truetype::embedding::permissions{};
  return r;
}

// A name's position in the list is its glyph index, so the first one belongs to glyph 0.
cff::cff_font names_facts(std::vector<std::string> names) {
  return cff::cff_font{std::nullopt, cff::cff_encoding::cff_encoding_standard, cff::cff_charset_names{std::move(names)}};
}

TEST(subsetting, encodings_of_outline_subfonts) {
  std::vector<std::string> names = {".notdef", "A", "f_f", "B"};
  std::vector<used_glyph> many;
  std::vector<std::string> many_names{".notdef"};
  // Glyphs 1 to 3 come from B, C and D and the rest from characters outside MacRoman. Their names
  // n1, n2 and so on are not MacRoman names either, which rules that encoding out.
  for (uint16_t i = 1; i <= 256; ++i) {
    many.push_back(glyph(i, i <= 3 ? U'A' + i : 0x4E00 + i));
    many_names.push_back("n" + std::to_string(i));
  }
  auto first = [&](size_t n) { return std::vector<used_glyph>(many.begin(), many.begin() + static_cast<std::ptrdiff_t>(n)); };
  // codes may list fewer entries than the font has glyphs, or none; just the listed ones are
  // compared.
  struct row {
    const char* what;
    used_font_record font;
    bool force = false;
    size_t variant;  // macroman, identity, simple identity, custom
    std::vector<pdf_index> codes;
  };
  cff::cff_font cid{cff::cff_cid_info{"Adobe", "Japan1", 6}, cff::cff_encoding::cff_encoding_standard,
                    cff::cff_charset_cid{{0, 17, 42}}};
  // Has CID info but a charset that lists no CIDs, so the codes fall back to glyph indexes and a
  // line is logged.
  cff::cff_font cid_odd{cff::cff_cid_info{"Adobe", "Japan1", 6}, cff::cff_encoding::cff_encoding_standard,
                        cff::cff_charset_iso_adobe{}};
  cff::cff_font expert{std::nullopt, cff::cff_encoding::cff_encoding_standard, cff::cff_charset_expert{}};
  cff::cff_font iso{std::nullopt, cff::cff_encoding::cff_encoding_standard, cff::cff_charset_iso_adobe{}};
  // MacRoman needs each glyph to have a MacRoman character and, for CFF, the matching glyph name:
  // ISOAdobe glyph 34 is named A, so it passes. One ligature turns a TrueType font to identity,
  // but a CFF font with names to a custom encoding, where A keeps 65 and f_f takes 255. 225 glyphs
  // are one more than codes 32 to 255 can hold and still get a custom encoding; 256 are too many
  // for one-byte codes that start at 1, and get identity.
  std::vector<row> rows = {
      {"TrueType, every character in MacRoman", font_of(glyph_format::ttf_outlines, {glyph(3, U'A'), glyph(9, U'\u00E9')}),
       false, 0, {macroman_char{65}, macroman_char{0x8E}}},
      {"TrueType with a ligature glyph", font_of(glyph_format::ttf_outlines, {glyph(3, U'A'), glyph(9, 0)}), false, 1,
       {glyph_index_as_code{}, glyph_index_as_code{}}},
      {"TrueType with a character outside MacRoman", font_of(glyph_format::ttf_outlines, {glyph(3, U'\u4E00')}), false,
       1, {glyph_index_as_code{}}},
      {"forced identity", font_of(glyph_format::ttf_outlines, {glyph(3, U'A')}), true, 1, {glyph_index_as_code{}}},
      {"CFF with ISOAdobe names", font_of(glyph_format::cff_outlines, {glyph(34, U'A')}, iso), false, 0, {macroman_char{65}}},
      {"CFF names that are the MacRoman names", font_of(glyph_format::cff_outlines, {glyph(1, U'A'), glyph(3, U'B')}, names_facts(names)),
       false, 0, {macroman_char{65}, macroman_char{66}}},
      {"CFF names with a ligature", font_of(glyph_format::cff_outlines, {glyph(1, U'A'), glyph(2, 0)}, names_facts(names)),
       false, 3, {cff_custom{65}, cff_custom{255}}},
      {"225 CFF glyphs", font_of(glyph_format::cff_outlines, first(225), names_facts(many_names)), false, 3, {}},
      {"256 CFF glyphs", font_of(glyph_format::cff_outlines, first(256), names_facts(many_names)), false, 1, {}},
      {"CFF Expert charset", font_of(glyph_format::cff_outlines, {glyph(1, U'A')}, expert), false, 1, {glyph_index_as_code{}}},
      {"CID-keyed CFF", font_of(glyph_format::cff_outlines, {glyph(1, U'\u4E00'), glyph(2, U'\u4E01')}, cid), false, 1,
       {cff_cid{17}, cff_cid{42}}},
      {"CID-keyed CFF without CIDs", font_of(glyph_format::cff_outlines, {glyph(1, U'A')}, cid_odd), false, 1,
       {glyph_index_as_code{}}},
  };
  for (row& r : rows) {
    kept_log g;
    // The second flag keeps the font whole, which suits records that have no tables to subset
    // from. The third forces identity codes.
    subset_options o{false, true, r.force};
    // Starts far from 1, so the id check below shows that a lone subfont keeps the font's own id
    // and draws none from the counter.
    font_id_counter ids{100};
    subsetting::subset_font(g.handle, ids, o, r.font);
    ASSERT_EQ(r.font.subfonts.size(), 1u) << r.what;
    const subfont& s = r.font.subfonts[0];
    EXPECT_EQ(s.id, 1) << r.what;
    ASSERT_TRUE(s.encoding) << r.what;
    EXPECT_EQ(s.encoding->index(), r.variant) << r.what;
    for (size_t i = 0; i < r.codes.size(); ++i) EXPECT_EQ(s.glyphs[i].pdf_index, r.codes[i]) << r.what << " " << i;
    if (r.font.cff_facts == cid_odd) {
      EXPECT_NE(g.text().find("CFF CID font has unrecognised charset"), std::string::npos);
    }
  }
  // Differences list only the codes that lost their MacRoman meaning; 225
  // glyphs take codes 1..225 with their own names.
  EXPECT_EQ(std::get<custom_encoding>(*rows[6].font.subfonts[0].encoding),
            (custom_encoding{original_encoding::macroman_original_encoding, {{255, "f_f"}}}));
  // Rows are picked by position here and above, so a row inserted before these cases moves the
  // indexes 6 and 7.
  const auto& seq = std::get<custom_encoding>(*rows[7].font.subfonts[0].encoding);
  EXPECT_EQ(seq.original, original_encoding::unspecified_original_encoding);
  ASSERT_EQ(seq.codes.size(), 225u);
  EXPECT_EQ(seq.codes[224], (std::pair<int, std::string>{225, "n225"}));
}

TEST(subsetting, image_glyphs_go_to_type3_subfonts_of_255) {
  std::vector<used_glyph> glyphs;
  for (uint16_t i = 1; i <= 310; ++i) {
    used_glyph g = glyph(i, 0);
    // The first 300 glyphs have images and the last 10 do not. The images split into 255 + 45,
    // since a Type 3 subfont holds at most 255.
    if (i <= 300) g.image = glyph_image{};
    glyphs.push_back(g);
  }
  used_font_record f = font_of(glyph_format::bitmap_images, glyphs);
  f.id = 5;
  // The record's format is bitmap, but a glyf table lets the glyphs without images form an outline
  // subfont.
  f.tables = std::make_shared<tags_only>(std::vector<uint32_t>{glyphery::tag::make("glyf")});
  kept_log g;
  font_id_counter ids{10};
  subsetting::subset_font(g.handle, ids, subset_options{false, true, true}, f);
  ASSERT_EQ(f.subfonts.size(), 3u);
  EXPECT_EQ(f.subfonts[0].format, glyph_format::ttf_outlines);
  EXPECT_EQ(f.subfonts[0].glyphs.size(), 10u);
  // The ids show the order of creation, which is the reverse of the list: the full group of 255
  // keeps the font's id 5, the 45 left over draw 10, and the outline subfont draws 11.
  EXPECT_EQ(f.subfonts[0].id, 11);
  EXPECT_EQ(f.subfonts[1].glyphs.size(), 45u);
  EXPECT_EQ(f.subfonts[1].id, 10);
  EXPECT_EQ(f.subfonts[2].glyphs.size(), 255u);
  EXPECT_EQ(f.subfonts[2].id, 5);
  // Type 3 fonts take codes 1..n even with identity forced.
  const auto& e = std::get<custom_encoding>(*f.subfonts[1].encoding);
  EXPECT_EQ(e.codes.size(), 45u);
  EXPECT_EQ(f.subfonts[1].glyphs[44].pdf_index, pdf_index(cff_custom{45}));

  used_font_record svg = font_of(glyph_format::svg_outlines, {glyph(1, U'A')});
  svg.glyphs[0].image = glyph_image{};
  svg.glyphs[0].image->data = unparsed_svg{};
  // The abort arrives as an exception. FAIL reports the case where nothing was thrown and leaves
  // the test.
  try {
    subsetting::subset_font(g.handle, ids, subset_options{}, svg);
    FAIL() << "SVG glyphs were taken";
  } catch (const abort::program_error& e) {
    EXPECT_NE(std::string(e.what()).find("not built yet"), std::string::npos);
  }
}

// A path that cannot be opened gives an empty vector and no error, so real_font checks that the
// file exists first.
std::shared_ptr<const std::vector<uint8_t>> file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct real_font {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  std::optional<glyphery::font::font_data> data;
  std::shared_ptr<const glyphery::table_source> tables;
  // Each failure returns early and leaves tables null, which is what the tests check before they
  // skip.
  explicit real_font(const char* path) {
    if (!std::filesystem::exists(path)) return;
    bytes = file(path);
    auto d = glyphery::font::read_font_data(glyphery::binary::read_scope{*bytes});
    if (!d) return;
    data = std::move(d).value();
    // Works from the stored data, since the value of d has been moved out by now.
    auto t = glyphery::font::table_provider(*data, 0);
    if (t) tables = *t;
  }
  used_font_record record(std::vector<used_glyph> glyphs) const {
    used_font_record r = font_of(glyph_format::ttf_outlines, std::move(glyphs));
    r.tables = tables;
    r.file_bytes = bytes;
    return r;
  }
};

constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(subsetting, subsets_follow_the_options_and_the_font) {
  real_font dv(dejavu);
  if (!dv.tables) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  kept_log g;
  font_id_counter ids{50};
  // Takes the record by value and returns the changed copy, so a run never sees subfonts left by
  // an earlier one.
  auto run = [&](used_font_record f, subset_options o) {
    subsetting::subset_font(g.handle, ids, o, f);
    return f;
  };
  // MacRoman with embedding off: no subset; a ligature makes it identity and a subset is made.
  auto mac = run(dv.record({glyph(36, U'A'), glyph(68, U'a')}), subset_options{true, false, false});
  EXPECT_FALSE(mac.subfonts[0].subset);
  auto lig = run(dv.record({glyph(36, U'A'), glyph(2000, 0)}), subset_options{true, false, false});
  ASSERT_TRUE(lig.subfonts[0].subset);
  // Glyph 0 is added in front of the two used glyphs: 36 becomes 1 and 2000 becomes 2, three in
  // all.
  EXPECT_EQ(lig.subfonts[0].subset->second, 3u);
  EXPECT_EQ(*lig.subfonts[0].encoding, font_pdf_encoding(simple_identity_encoding{}));
  EXPECT_EQ(lig.subfonts[0].glyphs[1].new_index, 2);
  // One-byte codes while the subset, .notdef included, has at most 255 glyphs.
  for (const auto& [used, simple] : {std::pair{254, true}, std::pair{255, false}}) {
    std::vector<used_glyph> many;
    for (int i = 1; i <= used; ++i) many.push_back(glyph(static_cast<uint16_t>(i), 0));
    // The subfont is copied because run returns a temporary; a reference to its element would
    // dangle after this statement.
    const auto s = run(dv.record(many), subset_options{}).subfonts[0];
    ASSERT_TRUE(s.subset) << used;
    EXPECT_EQ(s.subset->second, static_cast<size_t>(used) + 1) << used;
    EXPECT_EQ(std::holds_alternative<simple_identity_encoding>(*s.encoding), simple) << used;
  }
  auto variable = dv.record({glyph(36, U'A'), glyph(2000, 0)});
  // Two glyphs would fit simple identity, but a font used for variable text gets the full identity
  // encoding whatever its size.
  variable.used_for_variable_text = true;
  EXPECT_EQ(*run(variable, subset_options{}).subfonts[0].encoding, font_pdf_encoding(identity_encoding{}));
  // No glyphs: MacRoman, and a subset of glyph 0 alone.
  auto none = run(dv.record({}), subset_options{});
  EXPECT_EQ(*none.subfonts[0].encoding, font_pdf_encoding(macroman_encoding{}));
  EXPECT_EQ(none.subfonts[0].subset->second, 1u);
  // A font that forbids subsetting goes in whole.
  auto whole = dv.record({glyph(36, U'A')});
  whole.embedding = truetype::embedding::permissions{truetype::embedding::embed_type::embed_editing,
                                                     truetype::embedding::subset_type::may_not_subset,
                                                     truetype::embedding::embed_outlines_type::may_embed_outlines};
  EXPECT_FALSE(run(whole, subset_options{}).subfonts[0].subset);
  // A subset that cannot be made: the library's text, then "failed to subset font".
  auto broken = dv.record({glyph(36, U'A'), glyph(60000, 0)});
  // Drops what the earlier runs logged, so that said holds the lines of the failing run.
  g.text();
  auto failed = run(broken, subset_options{});
  EXPECT_FALSE(failed.subfonts[0].subset);
  std::string said = g.text();
  EXPECT_NE(said.find("invalid data index"), std::string::npos) << said;
  EXPECT_NE(said.find("failed to subset font"), std::string::npos) << said;

  // The bytes map: subsets, or the whole file when the subset failed.
  auto map = font_bytes_map::make_font_bytes_map({lig});
  ASSERT_TRUE(font_bytes_map::lookup_entry(map, lig.subfonts[0].id));
  EXPECT_EQ(font_bytes_map::lookup_entry(map, lig.subfonts[0].id)->font_bytes, lig.subfonts[0].subset->first);
  EXPECT_TRUE(font_bytes_map::lookup_entry(map, lig.subfonts[0].id)->images.empty());
  failed.id = 77;
  // The subfont's id is changed along with the record's, as the two are the same for a first
  // subfont and the lookup below asks for 77.
  failed.subfonts[0].id = 77;
  auto fallback = font_bytes_map::make_font_bytes_map({failed});
  // Shared pointers are compared here, so equality means the map uses the loaded file itself and
  // not a copy.
  EXPECT_EQ(font_bytes_map::lookup_entry(fallback, 77)->font_bytes, dv.bytes);
  EXPECT_EQ(font_bytes_map::lookup_entry(fallback, 78), nullptr);
}

TEST(subsetting, a_record_makes_its_whole_file_once_on_first_ask) {
  int made = 0;
  const auto file = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  // Counts its calls through made, which lets the checks below tell one shared result from one per
  // copy.
  lazy_font_file lazy([&] {
    ++made;
    return file;
  });
  const lazy_font_file copy = lazy;  // records are copied before anyone asks
  EXPECT_EQ(made, 0) << "not made until asked for";
  EXPECT_EQ(copy.get(), file);
  EXPECT_EQ(lazy.get(), file);
  EXPECT_EQ(made, 1) << "made once, for every copy";
  // Ready-made bytes need no maker. A default object and a maker that returns null both give a
  // null pointer.
  EXPECT_EQ(lazy_font_file(file).get(), file);
  EXPECT_EQ(lazy_font_file().get(), nullptr);
  EXPECT_EQ(lazy_font_file([] { return lazy_font_file::bytes_ptr(); }).get(), nullptr);
}

TEST(subsetting, glyph_names_are_unique_within_a_call) {
  real_font dv(dejavu);
  if (!dv.tables) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  std::vector<uint16_t> ids = {0, 36, 36, 36};
  // The first use of a name stays plain and repeats get numbered suffixes, so asking for glyph 36
  // three times gives three different names.
  EXPECT_EQ(glyph_names::glyph_names(*dv.tables, ids), (std::vector<std::string>{".notdef", "A", "A.alt01", "A.alt02"}));
}

TEST(pdf_widths, lists_and_tags) {
  // The four letters are id - 1 in base 26 with A as 0: 27 gives 26 = 1 * 26 + 0, hence AABA. 26^4
  // = 456976 ids fit, so the one after that wraps to AAAA again.
  for (auto [id, tag] : std::vector<std::pair<font_id, std::string>>{{1, "ZVAAAA"}, {2, "ZVAAAB"}, {26, "ZVAAAZ"},
                                                                     {27, "ZVAABA"}, {1 + 456976, "ZVAAAA"}})
    EXPECT_EQ(pdf_widths::tag_for_id(id), tag);
  real_font dv(dejavu);
  if (!dv.tables) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  kept_log g;
  font_id_counter ids{50};
  auto whole = dv.record({glyph(36, U'A', 684)});
  subsetting::subset_font(g.handle, ids, subset_options{false, true, false}, whole);
  auto widths = pdf_widths::get_font_widths_macroman(whole, 1);
  // The list covers codes 32 to 255, so the width of a code is found at code - 32.
  ASSERT_EQ(widths.size(), 224u);
  EXPECT_EQ(widths[65 - 32], 684);
  EXPECT_GT(widths[66 - 32], 0);             // unused, but the font has B and goes in whole
  EXPECT_EQ(widths[127 - 32], 0);            // no character
  EXPECT_EQ(widths[0xF6 - 32], widths[0x5E - 32]);  // 0xF6 reads as U+005E
  EXPECT_FALSE(pdf_widths::subset_tag(whole, 1));

  auto sub = dv.record({glyph(36, U'A', 684)});
  subsetting::subset_font(g.handle, ids, subset_options{}, sub);
  auto sw = pdf_widths::get_font_widths_macroman(sub, 1);
  EXPECT_EQ(sw[65 - 32], 684);
  EXPECT_EQ(sw[66 - 32], 0);  // unused codes of a subset show nothing
  EXPECT_EQ(pdf_widths::subset_tag(sub, 1), "ZVAAAA");
  // Counts .notdef as well as A.
  EXPECT_EQ(pdf_widths::subset_glyph_count(sub, 1), 2u);

  auto identity = dv.record({glyph(36, U'A', 684), glyph(2000, 0, 300)});
  identity.used_for_variable_text = true;
  subsetting::subset_font(g.handle, ids, subset_options{}, identity);
  // Widths are keyed by the glyph's new index, so source glyphs 36 and 2000 appear as 1 and 2.
  EXPECT_EQ(pdf_widths::get_font_widths_identity(identity, 1),
            (std::vector<std::pair<int, int>>{{1, 684}, {2, 300}}));
  // The width function has to match the subfont's encoding: whole is MacRoman and identity is not
  // custom, so both calls abort.
  EXPECT_THROW(pdf_widths::get_font_widths_identity(whole, 1), abort::program_error);
  EXPECT_THROW(pdf_widths::get_font_widths_custom(identity, 1), abort::program_error);

  used_font_record custom = font_of(glyph_format::cff_outlines, {glyph(1, U'A', 600), glyph(2, 0, 900)},
                                    names_facts({".notdef", "A", "f_f"}));
  subsetting::subset_font(g.handle, ids, subset_options{false, true, false}, custom);
  auto cw = pdf_widths::get_font_widths_macroman_custom(custom, 1);
  // A keeps its MacRoman code 65 and the ligature has code 255, as in the encodings test.
  EXPECT_EQ(cw[65 - 32], 600);
  EXPECT_EQ(cw[255 - 32], 900);
  used_font_record empty = font_of(glyph_format::ttf_outlines, {});
  subsetting::subset_font(g.handle, ids, subset_options{false, true, true}, empty);
  // With no glyphs both list functions return an empty list, even though the custom one aborted
  // for the identity font above.
  EXPECT_TRUE(pdf_widths::get_font_widths_identity(empty, 1).empty());
  EXPECT_TRUE(pdf_widths::get_font_widths_custom(empty, 1).empty());
}

}  // namespace
}  // namespace zelvar::fonts
