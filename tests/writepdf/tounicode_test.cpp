// ToUnicode CMaps: the exact blocks for the range rules, the text glyph
// records carry (ligatures, characters outside the BMP), the broken
// invariants, and a file with the CMap that qpdf accepts and from which
// pdftotext reads the text back.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/raised.h"
#include "support/scratch.h"
#include "support/tools.h"
#include "writepdf/font.h"

namespace zelvar::writepdf::font {
namespace {

using fonts::cff_cid;
using fonts::cff_custom;
using fonts::glyph_index_as_code;
using fonts::macroman_char;

// With glyph_index_as_code the number given here is itself the character code in the CMap.
tounicode_glyph by_index(std::uint16_t code, std::u32string text) { return {glyph_index_as_code{}, code, text}; }

std::string cmap(tounicode_type type, const std::vector<tounicode_glyph>& glyphs) {
  pdf::buffer_t b(nullptr, 64);
  write_tounicode_cmap(type, glyphs, b);
  return std::string(b.view());
}

// The entry blocks between the codespace and the trailer.
std::string blocks(tounicode_type type, const std::vector<tounicode_glyph>& glyphs) {
  std::string all = cmap(type, glyphs);
  const std::string from = "endcodespacerange\n";
  // Skips past the marker, so `start` is the first byte after the codespace block. The length is
  // then the distance to the trailer, which leaves an empty string when there are no entries.
  auto start = all.find(from) + from.size();
  return all.substr(start, all.find("endcmap\n") - start);
}

// The type sets the width of source codes: two hex digits for one-byte codes, four for two-byte
// codes. Destinations are UTF-16BE, so \"a\" is <0061> in both. The text is compared in full
// because an embedded CMap has to be valid as a PostScript program, with its begin and end
// operators balanced.
TEST(ToUnicode, WholeCMapTextForOneByteCodes) {
  EXPECT_EQ(cmap(tounicode_type::tounicode_byte, {by_index(1, U"a"), by_index(2, U"b")}),
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
            "<< /Registry (Adobe)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS def\n"
            "/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
            "1 beginbfrange\n<01> <02> <0061>\nendbfrange\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
  // Without glyphs no block is written, not even one with a count of zero: the trailer follows the
  // codespace directly.
  EXPECT_NE(cmap(tounicode_type::tounicode_ucs2, {}).find("<0000> <FFFF>\nendcodespacerange\nendcmap\n"),
            std::string::npos);
}

// An entry joins a range when its code and its character both follow on from the previous entry
// and neither low byte wraps. A run of one becomes a bfchar entry instead. In these rows the range
// block comes before the block of single entries.
TEST(ToUnicode, RangesAndSingleEntries) {
  struct row {
    const char* what;
    // Given in ascending order of code in each row, which is what lets neighbours be joined by
    // looking at the previous glyph alone.
    std::vector<tounicode_glyph> glyphs;
    std::string expected;
  };
  // CMap ranges may vary in the last byte only, on both sides. So 00fe to 0100 is cut after 00ff,
  // and a destination starting at 00fe is cut before it would reach 0100. U+1F600 minus 0x10000 is
  // 0xF600; its upper ten bits 0x3D give d83d and its lower ten bits 0x200 give de00. In the
  // ligature row \"g\" lies three after \"d\" in code and character alike, but with code 5 taken
  // out it cannot rejoin the range. The last row shows that the code comes from the variant: 7 and
  // 8 appear nowhere.
  const std::vector<row> rows = {
      {"consecutive codes and characters make one range",
       {by_index(0x41, U"A"), by_index(0x42, U"B"), by_index(0x43, U"C")},
       "1 beginbfrange\n<0041> <0043> <0041>\nendbfrange\n"},
      {"a ligature is a single entry and ends the range before it",
       {by_index(3, U"d"), by_index(4, U"e"), by_index(5, U"fi"), by_index(6, U"g")},
       "1 beginbfrange\n<0003> <0004> <0064>\nendbfrange\n2 beginbfchar\n<0005> <00660069>\n<0006> <0067>\n"
       "endbfchar\n"},
      {"a range stops at the end of a block of 256 source codes",
       {by_index(0xFE, U"A"), by_index(0xFF, U"B"), by_index(0x100, U"C")},
       "1 beginbfrange\n<00fe> <00ff> <0041>\nendbfrange\n1 beginbfchar\n<0100> <0043>\nendbfchar\n"},
      {"a range stops before its destination's low byte would carry",
       {by_index(1, U"\u00FE"), by_index(2, U"\u00FF"), by_index(3, U"\u0100")},
       "1 beginbfrange\n<0001> <0002> <00fe>\nendbfrange\n1 beginbfchar\n<0003> <0100>\nendbfchar\n"},
      {"characters outside the BMP as surrogate pairs", {by_index(1, U"\U0001F600")},
       "1 beginbfchar\n<0001> <d83dde00>\nendbfchar\n"},
      {"glyphs without text are left out and do not break a range",
       {by_index(1, U"a"), by_index(2, U""), by_index(3, U"c")},
       "2 beginbfchar\n<0001> <0061>\n<0003> <0063>\nendbfchar\n"},
      {"gaps in codes or characters end ranges",
       {by_index(1, U"a"), by_index(2, U"b"), by_index(4, U"c"), by_index(5, U"z")},
       "1 beginbfrange\n<0001> <0002> <0061>\nendbfrange\n2 beginbfchar\n<0004> <0063>\n<0005> <007a>\nendbfchar\n"},
      {"CIDs and custom codes are the codes",
       {{cff_cid{0x1234}, 7, U"x"}, {cff_custom{0x1235}, 8, U"y"}},
       "1 beginbfrange\n<1234> <1235> <0078>\nendbfrange\n"},
  };
  for (const row& r : rows) EXPECT_EQ(blocks(tounicode_type::tounicode_ucs2, r.glyphs), r.expected) << r.what;
}

TEST(ToUnicode, BlocksHoldAtMostHundredEntries) {
  std::vector<tounicode_glyph> glyphs;
  // Codes 0, 2, 4 up to 298 are never adjacent, so no range can form and 150 single entries
  // remain. The CMap format allows at most 100 entries in a block, which splits them into 100 and
  // 50.
  for (std::uint16_t i = 0; i < 150; ++i) glyphs.push_back(by_index(static_cast<std::uint16_t>(2 * i), U"a"));
  std::string text = blocks(tounicode_type::tounicode_ucs2, glyphs);
  // Position 0 means that the first block follows the codespace with nothing in between.
  EXPECT_EQ(text.find("100 beginbfchar\n"), 0u);
  EXPECT_NE(text.find("endbfchar\n50 beginbfchar\n"), std::string::npos);
  EXPECT_EQ(text.find("bfrange"), std::string::npos);
}

TEST(ToUnicode, BrokenInvariantsRaise) {
  using test_support::raised_by;
  // A MacRoman character is not a code of the kind a ToUnicode CMap is keyed by, so it has to
  // raise instead of being written as 65.
  EXPECT_EQ(raised_by([] { cmap(tounicode_type::tounicode_ucs2, {{macroman_char{65}, 0, U"A"}}); }),
            "glyph_to_bfchar: macroman_char(65)");
  // 0x100 is one above the largest one-byte code. Cutting it to two hex digits would give 00, the
  // code of another glyph.
  EXPECT_EQ(raised_by([] { cmap(tounicode_type::tounicode_byte, {by_index(0x100, U"A")}); }),
            "write_tounicode_cmap: code out of range: 256");
  // The font has no subfonts at all, so the lookup of id 3 finds nothing and must raise, not
  // return an empty list that would silently lose the text.
  auto font = std::make_shared<fonts::used_font>();
  EXPECT_EQ(raised_by([&] { tounicode_glyphs(fonts::font_ref{font}, 3); }), "tounicode_glyphs: unknown font id 3");
}

// The text of a glyph is that of its cache record, which holds a
// ligature's characters; the character it was mapped from is only the
// fallback for a glyph the cache does not know.
TEST(ToUnicode, GlyphTextComesFromTheGlyphRecords) {
  auto font = std::make_shared<fonts::used_font>();
  auto shaped = std::make_shared<fonts::shaped_glyph>();
  shaped->unicodes = U"ffl";
  // Glyph 40 alone gets a cache record. Of the others, 41 brings the character it was mapped from,
  // and 42 has neither.
  font->glyphs.insert(40, fonts::grapheme{shaped, fonts::adjust_none{}, 0, {}});
  fonts::subfont s;
  // The subfont stands at position 0 but has id 2, so the call below succeeds only if the lookup
  // goes by id.
  s.id = 2;
  s.glyphs = {fonts::used_glyph{40, 0, 600, std::nullopt, 7, glyph_index_as_code{}},
              fonts::used_glyph{41, U'q', 500, std::nullopt, 8, glyph_index_as_code{}},
              fonts::used_glyph{42, 0, 500, std::nullopt, 9, glyph_index_as_code{}}};
  font->subfonts.push_back(s);
  std::vector<tounicode_glyph> g = tounicode_glyphs(fonts::font_ref{font}, 2);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].unicodes, U"ffl");
  // The new index from the used glyph is carried over, here 7 for glyph 40.
  EXPECT_EQ(g[0].new_index, 7);
  EXPECT_EQ(g[1].unicodes, U"q");
  // A glyph without any text stays in the list with an empty string; it is write_tounicode_cmap
  // that leaves it out.
  EXPECT_EQ(g[2].unicodes, U"");
}

// A PDF showing `shown` with font F1 (`font` written by the caller) and
// the text pdftotext reads back; qpdf checks the structure on the way.
struct reader_file {
  // Declared before the writer, which writes into it: members are destroyed in reverse order, so
  // the buffer outlives the writer.
  pdf::buffer_t out{nullptr, 4096};
  std::unique_ptr<pdf::pdf_writer> writer;
  // The references are reserved in the constructor so that objects can name each other before they
  // are written. The constructor writes the content and check() the page objects; `font` and
  // `cmap` are left to the caller, who has to write both before calling check().
  pdf::ref catalog, pages, page, content, font, cmap;
  reader_file(bool compress, const std::string& shown) {
    auto opened = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_7, std::nullopt, "id", std::nullopt, false, nullptr);
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a failed start throws and ends the test.
    if (!opened) throw std::runtime_error(opened.message());
    writer = std::move(*opened);
    pdf::pdf_writer& w = *writer;
    catalog = pdf::new_ref(w), pages = pdf::new_ref(w), page = pdf::new_ref(w), content = pdf::new_ref(w),
    font = pdf::new_ref(w), cmap = pdf::new_ref(w);
    // `shown` is put between angle brackets as a hex string, so it has to hold whole codes: two
    // digits per glyph for the one-byte font, four for the Identity-H font.
    pdf::write_stream_object(w, content, compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is, {},
                             "BT /F1 24 Tf 72 700 Td <" + shown + "> Tj ET\n");
  }
  // Ends the file and asks the readers that are installed.
  void check(bool compress, const std::string& expected, const char* what) {
    using pdf::name;
    using pdf::name_obj;
    pdf::pdf_writer& w = *writer;
    pdf::write_object(w, page,
                      pdf::dict{{name{"Type"}, name_obj("Page")},
                                {name{"Parent"}, pages},
                                {name{"MediaBox"}, pdf::array{pdf::int_obj(0), pdf::int_obj(0), pdf::int_obj(612),
                                                              pdf::int_obj(792)}},
                                {name{"Contents"}, content},
                                {name{"Resources"}, pdf::dict{{name{"Font"}, pdf::dict{{name{"F1"}, font}}}}}});
    pdf::write_object(w, pages,
                      pdf::dict{{name{"Type"}, name_obj("Pages")},
                                {name{"Kids"}, pdf::array{page}},
                                {name{"Count"}, pdf::int_obj(1)}});
    pdf::write_root_object(w, catalog, pdf::dict{{name{"Type"}, name_obj("Catalog")}, {name{"Pages"}, pages}});
    // Has to come before the buffer is read, since the readers need the finished file with its
    // cross-reference data and trailer.
    pdf::end_pdf(w, compress);
    test::scratch_dir dir;
    const std::string file = dir.write("cmap.pdf", std::string(out.view()));
    // The two tools are looked for separately, so a machine with one of them still runs that half
    // of the check.
    if (test::have("qpdf")) {
      test::tool_run r = test::run({"qpdf", "--check", file}, file);
      EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
    }
    if (test::have("pdftotext")) {
      test::tool_run r = test::run({"pdftotext", "-enc", "UTF-8", file, "-"}, file);
      EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
      // pdftotext ends lines with a newline and pages with a form feed, which are not part of the
      // text shown.
      std::string text = r.out;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
      EXPECT_EQ(text, expected) << what;
    }
  }
};

pdf::array int_array(std::initializer_list<int> values) {
  pdf::array a;
  for (int v : values) a.push_back(pdf::int_obj(v));
  return a;
}

// One-byte codes in a Type 3 font and two-byte codes in an Identity-H font:
// the structure passes qpdf, and pdftotext gives back the ligature, the
// ranges (one of them cut at a block of 256 codes) and the emoji.
TEST(ToUnicode, ReadersTakeTheTextBack) {
  // One installed tool is enough to go on; the test is skipped when both are missing.
  if (!test::have("qpdf") && !test::have("pdftotext")) GTEST_SKIP() << "neither qpdf nor pdftotext is installed";
  using pdf::name;
  using pdf::name_obj;
  // The literal is split after \\x80 because a hex escape takes every hex digit that follows, and
  // a, b and c are hex digits. The start reads \"fix\": the ligature \"fi\" followed by \"x\".
  const std::string expected = "fix\xF0\x9F\x98\x80" "abc";
  // Both forms are tried because the filter applies to the CMap stream as well as to the page
  // content; a reader must find the same text either way.
  for (bool compress : {false, true}) {
    {
      // Shows codes 1 to 6. Code 7 is defined in the font but not shown, as it is the one without
      // text.
      reader_file f(compress, "010203040506");
      pdf::pdf_writer& w = *f.writer;
      pdf::ref proc = pdf::new_ref(w);
      pdf::write_stream_object(w, proc, pdf::stream_filter::as_is, {}, "500 0 0 0 400 600 d1\n0 0 400 600 re f\n");
      // A Differences array starts with a code, and the names after it take consecutive codes, so
      // g1 gets code 1 and g7 code 7.
      pdf::array differences{pdf::int_obj(1)}, widths;
      pdf::dict procs;
      // The bound has to agree with FirstChar and LastChar below: Widths needs one entry for each
      // code from 1 to 7. The seven names share one drawing procedure, as the shape does not
      // matter here.
      for (int i = 1; i <= 7; ++i) {
        differences.push_back(name_obj("g" + std::to_string(i)));
        widths.push_back(pdf::int_obj(500));
        procs.emplace_back(name{"g" + std::to_string(i)}, proc);
      }
      // The glyph names g1 to g7 tell a reader nothing about characters, so the text has to come
      // from ToUnicode. The matrix scales by 0.001, which makes a width of 500 half the font size.
      pdf::write_object(w, f.font,
                        pdf::dict{{name{"Type"}, name_obj("Font")},
                                  {name{"Subtype"}, name_obj("Type3")},
                                  {name{"FontBBox"}, int_array({0, 0, 400, 600})},
                                  {name{"FontMatrix"}, pdf::array{pdf::float_obj(0.001), pdf::int_obj(0),
                                                                  pdf::int_obj(0), pdf::float_obj(0.001),
                                                                  pdf::int_obj(0), pdf::int_obj(0)}},
                                  {name{"CharProcs"}, procs},
                                  {name{"Encoding"}, pdf::dict{{name{"Type"}, name_obj("Encoding")},
                                                               {name{"Differences"}, differences}}},
                                  {name{"FirstChar"}, pdf::int_obj(1)},
                                  {name{"LastChar"}, pdf::int_obj(7)},
                                  {name{"Widths"}, widths},
                                  {name{"ToUnicode"}, f.cmap}});
      // Codes 4 to 6 form a range and 1 to 3 are single entries: a ligature, a plain character and
      // a surrogate pair. Code 7 has no text and gets no entry.
      write_tounicode(tounicode_type::tounicode_byte,
                      {by_index(1, U"fi"), by_index(2, U"x"), by_index(3, U"\U0001F600"), by_index(4, U"a"),
                       by_index(5, U"b"), by_index(6, U"c"), by_index(7, U"")},
                      f.cmap, compress, w);
      f.check(compress, expected, "one-byte codes");
    }
    {
      // Six two-byte codes: 0005, 00fa, 00fb, 00fe, 00ff and 0100.
      reader_file f(compress, "000500fa00fb00fe00ff0100");
      pdf::pdf_writer& w = *f.writer;
      // Reserved here because the CID font below names the descriptor before that object is
      // written.
      pdf::ref descriptor = pdf::new_ref(w);
      // No font program is embedded, and the Adobe-Identity collection gives CIDs no characters. A
      // reader therefore cannot guess the text by another way and has to use the CMap.
      pdf::dict cid_font{{name{"Type"}, name_obj("Font")},
                         {name{"Subtype"}, name_obj("CIDFontType2")},
                         {name{"BaseFont"}, name_obj("Sample")},
                         {name{"CIDSystemInfo"}, pdf::dict{{name{"Registry"}, pdf::ascii_obj("Adobe")},
                                                           {name{"Ordering"}, pdf::ascii_obj("Identity")},
                                                           {name{"Supplement"}, pdf::int_obj(0)}}},
                         {name{"FontDescriptor"}, descriptor},
                         {name{"DW"}, pdf::int_obj(500)}};
      pdf::write_object(w, f.font,
                        pdf::dict{{name{"Type"}, name_obj("Font")},
                                  {name{"Subtype"}, name_obj("Type0")},
                                  {name{"BaseFont"}, name_obj("Sample")},
                                  {name{"Encoding"}, name_obj("Identity-H")},
                                  {name{"DescendantFonts"}, pdf::array{cid_font}},
                                  {name{"ToUnicode"}, f.cmap}});
      pdf::write_object(w, descriptor,
                        pdf::dict{{name{"Type"}, name_obj("FontDescriptor")},
                                  {name{"FontName"}, name_obj("Sample")},
                                  {name{"Flags"}, pdf::int_obj(4)},
                                  {name{"FontBBox"}, int_array({0, -200, 1000, 800})},
                                  {name{"ItalicAngle"}, pdf::int_obj(0)},
                                  {name{"Ascent"}, pdf::int_obj(800)},
                                  {name{"Descent"}, pdf::int_obj(-200)},
                                  {name{"CapHeight"}, pdf::int_obj(700)},
                                  {name{"StemV"}, pdf::int_obj(80)}});
      // Codes FE to 100 with consecutive text: a range to FF, an entry at 100.
      write_tounicode(tounicode_type::tounicode_ucs2,
                      {by_index(5, U"fi"), by_index(0xFA, U"x"), by_index(0xFB, U"\U0001F600"),
                       by_index(0xFE, U"a"), by_index(0xFF, U"b"), by_index(0x100, U"c")},
                      f.cmap, compress, w);
      f.check(compress, expected, "two-byte codes");
    }
  }
}

}  // namespace
}  // namespace zelvar::writepdf::font
