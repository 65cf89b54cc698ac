/*
 * Checks the lookups that turn character codes and glyph ids into characters and names. Single
 * functions are tried with literal codes, while the post and fallback tests build big-endian
 * tables with bytes_builder and read them through the same scopes and cursors as a font.
 * post_header supplies the fixed start of a post table, and FallbacksOfAFont joins it with a cmap
 * subtable to pin the order in which the sources of a name are asked. A code or glyph without an
 * answer gives std::nullopt, whereas malformed data gives a read_error.
 */
#include <gtest/gtest.h>

#include "builder.h"
#include "fonts/glyphery/big5.h"
#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyph_names.h"
#include "fonts/glyphery/macroman.h"
#include "fonts/glyphery/post.h"
#include "fonts/glyphery/unicode.h"

namespace zelvar::glyphery {
namespace {

using binary::read_error;
using binary::read_scope;
using test::bytes_builder;

TEST(MacRoman, BothDirections) {
  using namespace macroman;
  EXPECT_EQ(macroman_to_char(0x80), U'\xC4');
  EXPECT_EQ(macroman_to_char(0xDB), U'\xA4');
  EXPECT_EQ(macroman_to_char(0xF6), U'\x5E');
  EXPECT_EQ(macroman_to_char(0xBD), std::nullopt);
  EXPECT_EQ(macroman_to_char(0x7F), U'\x7F');
  EXPECT_EQ(char_to_macroman(0xC4), 0x80);
  // The directions are not symmetric here: byte 0x7F maps to U+007F, but that character does not
  // map back.
  EXPECT_EQ(char_to_macroman(0x7F), std::nullopt);
  EXPECT_EQ(char_to_macroman(0x2C6), std::nullopt);
  EXPECT_EQ(char_to_macroman(0x2122), 0xAA);
  EXPECT_EQ(char_to_macroman(0xFB02), 0xDF);
  for (uint32_t c : {0x20ACu, 0x3C0u, 0x2202u}) EXPECT_FALSE(is_macroman(c)) << c;
  int above = 0;
  // The sweep over the characters from U+007F to U+FFFF notices an added, lost or doubled table
  // entry that the samples above would miss.
  for (char32_t c = 0x7F; c < 0x10000; ++c) above += is_macroman(c);
  EXPECT_EQ(above, 112);
  // Name strings decode as the WHATWG "macintosh" encoding, which keeps every byte.
  std::vector<uint8_t> b = {0xDB, 0xF0};
  // macroman_to_char gives U+00A4 for 0xDB, but this decoder gives the euro sign (E2 82 AC), and
  // 0xF0 becomes U+F8FF (EF A3 BF). The two mappings must stay separate.
  EXPECT_EQ(decode_macintosh(b), "\xE2\x82\xAC\xEF\xA3\xBF");
}

TEST(Big5, WhatwgDecoding) {
  using big5::big5_to_unicode;
  EXPECT_EQ(big5_to_unicode(0xA440), U'\x4E00');
  EXPECT_EQ(big5_to_unicode(0x0041), U'\x41');
  EXPECT_EQ(big5_to_unicode(0x00A4), std::nullopt);
  // The Encoding Standard decodes this pair and the next to a base letter followed by a combining
  // mark. The function returns one character, so the base letter alone is expected.
  EXPECT_EQ(big5_to_unicode(0x8862), U'\xCA');
  EXPECT_EQ(big5_to_unicode(0x88A5), U'\xEA');
  // With an ASCII high byte the code is two characters of text, A and B, and the first is the
  // answer. 0x41A4 below ends in an unfinished pair and so has no answer at all.
  EXPECT_EQ(big5_to_unicode(0x4142), U'\x41');
  EXPECT_EQ(big5_to_unicode(0x80A1), std::nullopt);
  EXPECT_EQ(big5_to_unicode(0xFFA1), std::nullopt);
  EXPECT_EQ(big5_to_unicode(0xA3FF), std::nullopt);
  EXPECT_EQ(big5_to_unicode(0x41A4), std::nullopt) << "a lead byte without its trail byte";
}

TEST(GlyphNames, NamesOfCharacters) {
  using namespace glyph_names;
  // U+00B5, U+2126 and U+2206 own the names mu, Omega and Delta, so the Greek letters U+03BC,
  // U+03A9 and U+0394 fall back to uniXXXX. Above U+FFFF the prefix is u, as in u1F600. Surrogates
  // and values above U+10FFFF get no name.
  struct row {
    uint32_t c;
    std::optional<std::string> name;
  } rows[] = {{0x20, "space"}, {0xB5, "mu"}, {0x131, "dotlessi"}, {0x2044, "fraction"},
              {0x2126, "Omega"}, {0x2206, "Delta"}, {0x266B, "musicalnotedbl"}, {0x41, "A"},
              {0xA0, "uni00A0"}, {0x394, "uni0394"}, {0x3A9, "uni03A9"}, {0x3BC, "uni03BC"},
              {0xF6BE, "uniF6BE"}, {0x1F600, "u1F600"}, {0x10FFFF, "u10FFFF"},
              {0xD800, std::nullopt}, {0x110000, std::nullopt}};
  for (const row& r : rows) EXPECT_EQ(glyph_name_for_char(r.c), r.name) << r.c;
  for (uint32_t c : {0xADu, 0xB2u, 0xB3u, 0xB9u}) EXPECT_FALSE(aglfn_name(c)) << c;
}

std::vector<uint8_t> post_header(uint32_t version) {
  bytes_builder b;
  // Four bytes of version and 28 zeros make the 32-byte header. Version 2.0 needs a glyph count,
  // name indices and strings after it.
  b.u32(version).zeros(28);
  return b.b;
}

TEST(Post, VersionsAndNames) {
  auto v1 = post_header(0x00010000);
  auto t1 = post::read_post(read_scope(v1));
  ASSERT_TRUE(t1.ok());
  EXPECT_EQ(post::glyph_name(*t1, 3).value(), "space");
  // The standard names have indices 0 to 257, so 258 is the first glyph id without one.
  EXPECT_EQ(post::glyph_name(*t1, 258).value(), std::nullopt);
  auto v25 = post_header(0x00025000);
  EXPECT_EQ(post::glyph_name(post::read_post(read_scope(v25)).value(), 3).value(), std::nullopt);
  auto bad = post_header(0x00040000);
  EXPECT_EQ(post::read_post(read_scope(bad)).error(), read_error::bad_version);
  // One byte short, the same unknown version gives bad_eof: the header must be complete before its
  // version is judged.
  bad.resize(31);
  EXPECT_EQ(post::read_post(read_scope(bad)).error(), read_error::bad_eof);

  bytes_builder v2;
  // Three glyphs with name indices 0, 258 and 259. From 258 on, an index minus 258 selects an
  // appended string, so glyph 1 gets string 0, foo, and glyph 2 gets string 1, the single byte
  // 0xFF. That string does not stop the table from being read; it fails when its name is asked
  // for.
  v2.raw(post_header(0x00020000)).u16(3).u16(0).u16(258).u16(259).u8(3).raw(std::vector<uint8_t>{'f', 'o', 'o'}).u8(1).u8(0xFF);
  auto t2 = post::read_post(v2.scope());
  ASSERT_TRUE(t2.ok());
  EXPECT_EQ(post::glyph_name(*t2, 1).value(), "foo");
  EXPECT_EQ(post::glyph_name(*t2, 2).error(), read_error::bad_value);
  EXPECT_EQ(post::glyph_name(*t2, 3).value(), std::nullopt);
  bytes_builder only_standard;
  // Index 257 is still a standard name, so no strings are needed and the trailing 0xFF, a length
  // with no text behind it, is not an error.
  only_standard.raw(post_header(0x00020000)).u16(1).u16(257).u8(0xFF);
  EXPECT_TRUE(post::read_post(only_standard.scope())->names.empty());
  bytes_builder short_names;
  // Index 300 needs 300 - 258 + 1 = 43 strings, but the loop below supplies 40.
  short_names.raw(post_header(0x00020000)).u16(1).u16(300);
  for (int k = 0; k < 40; ++k) short_names.u8(1).u8('a');
  EXPECT_EQ(post::read_post(short_names.scope()).error(), read_error::bad_eof);
}

TEST(GlyphNames, FallbacksOfAFont) {
  using namespace glyph_names;
  bytes_builder f12;
  // A format 12 subtable: a 16-byte header and one 12-byte group, hence length 28, mapping U+0041
  // to glyph 36.
  f12.u16(12).u16(0).u32(28).u32(0).u32(1).u32(0x41).u32(0x41).u32(36);
  binary::read_cursor c = f12.scope().cursor();
  auto sub = cmap::read_cmap_subtable(c).value();
  auto v3 = post_header(0x00030000);
  auto names = new_glyph_names(read_scope(v3), &sub, cmap_encoding::unicode);
  // Post version 3.0 carries no names, so the cmap is searched backwards: glyph 36 comes from
  // U+0041 and is named A. No character leads to glyph 37, which leaves g and the glyph id.
  EXPECT_EQ(glyph_name(names, 36), "A");
  EXPECT_EQ(glyph_name(names, 37), "g37");
  EXPECT_EQ(glyph_name(names, 0), ".notdef");
  EXPECT_EQ(glyph_name(new_glyph_names(std::nullopt, nullptr, std::nullopt), 0), ".notdef");
  // A post name of .notdef falls through to the cmap; an unreadable post table is ignored.
  bytes_builder v2;
  // The 36 zero indices and the last u16(0) cover glyphs 0 to 36, all with standard name 0, which
  // is .notdef.
  v2.raw(post_header(0x00020000)).u16(37).zeros(36 * 2).u16(0);
  auto with_notdef = new_glyph_names(v2.scope(), &sub, cmap_encoding::unicode);
  EXPECT_EQ(glyph_name(with_notdef, 36), "A");
  // The glyph count after the header is absent, so this version 2.0 table cannot be read.
  auto broken = post_header(0x00020000);
  EXPECT_EQ(glyph_name(new_glyph_names(read_scope(broken), &sub, cmap_encoding::unicode), 36), "A");
  // Codes of a symbol cmap are not taken as Unicode, so 0x41 does not yield A here.
  EXPECT_EQ(glyph_name(new_glyph_names(std::nullopt, &sub, cmap_encoding::symbol), 36), "g36");
  auto p = post::read_post(v2.scope()).value();
  EXPECT_EQ(font::glyph_name(p, 36), std::nullopt);
}

TEST(Unicode, SelectorsAndEmojiPresentation) {
  using namespace unicode;
  EXPECT_EQ(variation_selector_of(0xFE00), variation_selector::vs01);
  EXPECT_EQ(variation_selector_of(0xFE0F), variation_selector::vs16);
  // U+FE05 lies between the two accepted selectors, so a plain range check would be wrong.
  EXPECT_EQ(variation_selector_of(0xFE05), std::nullopt);
  for (uint32_t c : {0x1F600u, 0x231Au, 0x1FAD6u}) EXPECT_TRUE(emoji_presentation(c)) << c;
  for (uint32_t c : {0x2764u, 0x23u, 0x1FAD7u}) EXPECT_FALSE(emoji_presentation(c)) << c;
  // U+1FAD7 gained emoji presentation in later Unicode data, so updating the table changes both
  // the row above and this total.
  int count = 0;
  for (char32_t c = 0; c < 0x20000; ++c) count += emoji_presentation(c);
  EXPECT_EQ(count, 1148);
}

}  // namespace
}  // namespace zelvar::glyphery
