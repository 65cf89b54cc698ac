// ToUnicode CMaps: ranges, chars, blocks and UTF-16 destinations.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/raised.h"
#include "writepdf/font.h"

namespace zelvar::test {
namespace {

namespace wf = writepdf::font;

wf::tounicode_glyph cid(int code, std::vector<char32_t> cps) { return {fonts::cff_cid{code}, 0, std::move(cps)}; }

std::string cmap(wf::tounicode_type type, const std::vector<wf::tounicode_glyph>& glyphs) {
  pdf::buffer_t out(nullptr, 4096);
  wf::write_tounicode_cmap(type, glyphs, out);
  return std::string(out.view());
}

// The part between the codespace and the trailer.
std::string entries(wf::tounicode_type type, const std::vector<wf::tounicode_glyph>& glyphs) {
  const std::string all = cmap(type, glyphs);
  const auto from = all.find("endcodespacerange\n") + 18;
  return all.substr(from, all.find("endcmap\n") - from);
}

TEST(ToUnicode, RangesAndChars) {
  using T = wf::tounicode_type;
  struct row {
    std::string what;
    T type;
    std::vector<wf::tounicode_glyph> glyphs;
    std::string want;
  };
  const std::vector<row> rows = {
      {"consecutive", T::tounicode_ucs2, {cid(0x41, {0x41}), cid(0x42, {0x42}), cid(0x43, {0x43})},
       "1 beginbfrange\n<0041> <0043> <0041>\nendbfrange\n"},
      {"ligature ends a range", T::tounicode_ucs2, {cid(4, {0x65}), cid(5, {0x66, 0x69}), cid(6, {0x67})},
       "3 beginbfchar\n<0004> <0065>\n<0005> <00660069>\n<0006> <0067>\nendbfchar\n"},
      {"no range across a block of source codes", T::tounicode_ucs2,
       {cid(0xFE, {0x10}), cid(0xFF, {0x11}), cid(0x100, {0x12})},
       "1 beginbfrange\n<00fe> <00ff> <0010>\nendbfrange\n1 beginbfchar\n<0100> <0012>\nendbfchar\n"},
      {"no carry out of the destination's low byte", T::tounicode_ucs2,
       {cid(1, {0xFE}), cid(2, {0xFF}), cid(3, {0x100})},
       "1 beginbfrange\n<0001> <0002> <00fe>\nendbfrange\n1 beginbfchar\n<0003> <0100>\nendbfchar\n"},
      {"beyond the BMP", T::tounicode_byte, {cid(7, {0x1F600})}, "1 beginbfchar\n<07> <d83dde00>\nendbfchar\n"},
      {"glyphs without text left out", T::tounicode_byte,
       {cid(1, {}), {fonts::glyph_index_as_code{}, 9, {0x61}}, {fonts::cff_custom{0x20}, 0, {0x20}}},
       "2 beginbfchar\n<09> <0061>\n<20> <0020>\nendbfchar\n"},
      {"nothing to map", T::tounicode_byte, {cid(1, {})}, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(entries(r.type, r.glyphs), r.want) << r.what;

  EXPECT_EQ(cmap(T::tounicode_byte, {}),
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
            "/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\nendcmap\n"
            "CMapName currentdict /CMap defineresource pop\nend\nend\n");
}

TEST(ToUnicode, BlocksOfAHundred) {
  std::vector<wf::tounicode_glyph> glyphs;
  // Every other code: 150 single mappings, none joining a range.
  for (int i = 0; i < 150; ++i) glyphs.push_back(cid(2 * i, {char32_t(0x4E00 + i)}));
  const std::string e = entries(wf::tounicode_type::tounicode_ucs2, glyphs);
  EXPECT_TRUE(e.starts_with("100 beginbfchar\n<0000> <4e00>\n")) << e.substr(0, 40);
  EXPECT_NE(e.find("endbfchar\n50 beginbfchar\n<00c8> <4e64>\n"), std::string::npos);
  EXPECT_TRUE(e.ends_with("<012a> <4e95>\nendbfchar\n"));
}

TEST(ToUnicode, MacRomanGlyphsAreABrokenInvariant) {
  EXPECT_EQ(test_support::raised_by([] { wf::tounicode_ranges({{fonts::macroman_char{65}, 0, {0x41}}}); }),
            "glyph_to_bfchar: " + fonts::pdf_index_text(fonts::macroman_char{65}));
}

TEST(ToUnicode, OneStreamObject) {
  memory_pdf m;
  const pdf::ref r = pdf::new_ref(m.w());
  wf::write_tounicode(wf::tounicode_type::tounicode_byte, {cid(0x41, {0x41})}, r, false, m.w());
  const std::string o = m.object(r.index);
  EXPECT_TRUE(o.starts_with("<</Length ")) << o;
  EXPECT_NE(o.find(">>\nstream\n/CIDInit"), std::string::npos) << o;
  EXPECT_NE(o.find("<41> <0041>"), std::string::npos);
}

}  // namespace
}  // namespace zelvar::test
