/*
 * Checks how an OS/2 fsType value is read as embedding permissions or as a bogus value, and how
 * Macintosh Roman codes, Unicode characters and PostScript glyph names map to one another. Both
 * tests compare lookup results with fixed values and share no state.
 */
#include <gtest/gtest.h>

#include "fonts/embedding.h"
#include "fonts/ps_glyph_names.h"

namespace zelvar {
namespace {

using namespace truetype::embedding;

// Where several usage bits are set, the most permissive one wins: 0x0006 holds 2 and 4 and reads
// as print and preview, and 0x000E adds 8 and reads as editing. A bogus value keeps the whole
// number, so 0x8000 comes back as 32768.
TEST(Embedding, FsTypeBits) {
  struct row {
    int fs_type;
    embedding expected;
  } rows[] = {
      {0x0000, permissions{}},
      {0x0002, permissions{embed_type::embed_restricted}},
      {0x0006, permissions{embed_type::embed_print_preview}},
      {0x000E, permissions{embed_type::embed_editing}},
      {0x0304, permissions{embed_type::embed_print_preview, subset_type::may_not_subset,
                           embed_outlines_type::may_not_embed_outlines}},
      {0x0001, bogus{1}},
      {0x0010, bogus{16}},
      {0x8000, bogus{32768}},
  };
  for (const row& r : rows) EXPECT_EQ(embedding_from_fs_type(r.fs_type), r.expected) << r.fs_type;
  EXPECT_LT(embedding(permissions{}), embedding(bogus{0}));
}

TEST(PsGlyphNames, MacRomanTable) {
  using namespace unicode::ps_glyph_names;
  // The no-break space has a code but no glyph name, so a character that encodes need not have a
  // name.
  EXPECT_EQ(unicode_to_macroman(0x00A0), 0xCA);
  EXPECT_FALSE(macroman_glyph_name(0xCA));
  EXPECT_FALSE(unicode_to_macroman(0x20AC));
  EXPECT_EQ(unicode_to_macroman(0x00A4), 0xDB);
  // Two codes, 0xF6 and 0x5E, stand for U+005E when decoding; encoding picks 0x5E, so decoding and
  // encoding again does not always give the first code back.
  EXPECT_EQ(macroman_to_unicode(0xF6), U'\x5E');
  EXPECT_EQ(unicode_to_macroman(0x5E), 0x5E);
  EXPECT_FALSE(unicode_to_macroman(0x02C6));
  EXPECT_FALSE(macroman_to_unicode(127));
  EXPECT_FALSE(macroman_to_unicode(-1));
  EXPECT_FALSE(macroman_to_unicode(256));
  EXPECT_EQ(macroman_glyph_name(0x27), "quotesingle");
  EXPECT_EQ(macroman_glyph_name(0x60), "grave");
  EXPECT_EQ(macroman_glyph_name(0x2D), "hyphen");
  EXPECT_FALSE(macroman_glyph_name(0x7F));
  EXPECT_EQ(macroman_code_of_glyph_name("AE"), 0xAE);
  EXPECT_EQ(macroman_code_of_glyph_name("quoteright"), 0xD5);
  for (const char* bad : {"Euro", "minus", "", "notequal", "Aacutex", "ae "})
    EXPECT_FALSE(macroman_code_of_glyph_name(bad)) << bad;
  int named = 0;
  // Each named code must come back from its own name, so two codes sharing a name would fail here.
  for (int c = 0; c < 256; ++c) {
    auto n = macroman_glyph_name(c);
    if (!n) continue;
    ++named;
    EXPECT_EQ(macroman_code_of_glyph_name(*n), c);
  }
  EXPECT_EQ(named, 207);
}

}  // namespace
}  // namespace zelvar
