// Font resources: the exact arrays and streams the writer derives (widths,
// differences, CID sets, the one-byte CMap, scaling), and whole files with
// real TrueType, CFF and CID-keyed CFF fonts that qpdf accepts, pdffonts
// lists as embedded subsets and pdftotext reads back.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"
#include "font_job.h"
#include "image/icc_files.h"
#include "writepdf/metadata.h"
#include "fonts/glyph_mapping.h"
#include "support/kept_log.h"
#include "support/pinned_fonts.h"
#include "support/raised.h"
#include "support/scratch.h"
#include "support/tools.h"
#include "writepdf/font.h"

namespace zelvar::writepdf::font {
namespace {

// Prints a single object without a file around it, so that derived arrays can be compared as PDF
// text.
std::string text_of(const pdf::object& o) {
  pdf::buffer_t b(nullptr, 64);
  pdf::write_direct_object_plain(b, o);
  return std::string(b.view());
}

TEST(FontResources, DerivedArraysAndStreams) {
  // A number is written where the codes stop being consecutive: 1 stands for a, b and c, and the
  // jump to 7 needs a number of its own.
  EXPECT_EQ(text_of(differences_array({{1, "a"}, {2, "b"}, {3, "c"}, {7, "d"}}).first), "[1 /a /b /c 7 /d]");
  // The second part of the result is the last code, 7, not the number of names, 4.
  EXPECT_EQ(differences_array({{1, "a"}, {2, "b"}, {3, "c"}, {7, "d"}}).second, 7);

  struct row {
    const char* what;
    std::vector<std::pair<std::int64_t, std::int64_t>> widths;
    const char* expected;
  };
  // In the first row CIDs 1 to 4 become the triple 1 4 500. CIDs 5 and 6 are adjacent and share a
  // list, 7 and 8 have the default width 1000 and are left out, and 9 opens a new list. A run of
  // two equal widths stays inside a list, as the fourth row shows.
  const std::vector<row> rows = {
      {"long runs as triples, short ones as lists joined while adjacent",
       {{1, 500}, {2, 500}, {3, 500}, {4, 500}, {5, 600}, {6, 700}, {7, 1000}, {8, 1000}, {9, 250}},
       "[1 4 500 5 [600 700] 9 [250]]"},
      {"every width the default", {{1, 1000}, {2, 1000}}, "[]"},
      {"nothing", {}, "[]"},
      {"adjacent short runs of different widths share one list", {{3, 10}, {4, 20}, {5, 20}, {6, 30}},
       "[3 [10 20 20 30]]"},
      {"a gap in the CIDs opens a new list", {{3, 10}, {5, 20}}, "[3 [10] 5 [20]]"},
      {"a long run ends the list before it", {{1, 5}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 9}},
       "[1 [5] 2 5 7 6 [9]]"},
  };
  for (const row& r : rows) EXPECT_EQ(text_of(w_array(r.widths)), r.expected) << r.what;

  // The argument is a number of CIDs, counted from CID 0, with one bit each from the highest bit
  // down. Nine CIDs fill one byte and the top bit of the next.
  EXPECT_EQ(cidset_bytes(9), std::string("\xFF\x80", 2));
  // A multiple of eight ends exactly at a byte boundary, with no empty byte after it.
  EXPECT_EQ(cidset_bytes(16), std::string("\xFF\xFF", 2));
  EXPECT_EQ(cidset_bytes(3), std::string("\xE0", 1));
  EXPECT_EQ(cidset_bytes(0), "");

  const std::string cmap = identity_cmap_text("Zelvar-DejaVuSans-H", 40);
  // 40 is 28 in hexadecimal and is itself the last code, so the range covers the 41 codes from 0
  // to 40, each mapped to the CID of the same value.
  EXPECT_NE(cmap.find("1 begincodespacerange\n<00> <28>\nendcodespacerange\n"), std::string::npos);
  EXPECT_NE(cmap.find("1 begincidrange\n<00> <28> 0\nendcidrange\n"), std::string::npos);
  EXPECT_NE(cmap.find("/CMapName /Zelvar-DejaVuSans-H def\n/CMapType 1 def\n/WMode 0 def\n"), std::string::npos);
  // Small codes are padded to two digits, since each code is one whole byte.
  EXPECT_NE(identity_cmap_text("N", 5).find("<00> <05>"), std::string::npos);

  // 1854 * 1000 / 2048 is 905.27, which becomes 905.
  EXPECT_EQ(scale_to_glyph_space(1854, 2048), 905);
  // The exact value is -235.84; rounding down would give -236.
  EXPECT_EQ(scale_to_glyph_space(-483, 2048), -235) << "truncated toward zero";
  // A font that states 0 units per em raises an error with this text and yields no width.
  EXPECT_EQ(test_support::raised_by([] { scale_to_glyph_space(1, 0); }), "int.'//': division by zero");
}

// A subfont no content stream names gets no objects, and the dispatch's
// broken invariants raise.
TEST(FontResources, UnnamedSubfontsAndBrokenInvariants) {
  pdf::buffer_t out(nullptr, 1024);
  auto opened = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_7, std::nullopt, "id", std::nullopt, false, nullptr);
  ASSERT_TRUE(opened);
  pdf::pdf_writer& w = **opened;
  fonts::used_font_record record;
  fonts::subfont s;
  s.id = 3;
  s.format = fonts::glyph_format::bitmap_images;
  s.encoding = fonts::macroman_encoding{};
  record.subfonts.push_back(s);
  font_info::font_info info;
  // The entry holds the addresses of record and info, so the changes made to record further down
  // reach the later calls through this same list.
  const std::vector<font_to_write> fonts{{fonts::font_ref{std::make_shared<fonts::used_font>()}, &record, &info}};
  test::kept_log kept;
  const log::log& g = kept.handle;
  // begin_pdf may already have put bytes into the buffer, so the test compares sizes and does not
  // expect an empty buffer.
  const std::size_t before = out.view().size();
  write_fonts(g, true, false, fonts, nullptr, w);
  EXPECT_EQ(out.view().size(), before) << "nothing written for F3";
  // Asking for the reference is what marks F3 as used. The same call that wrote nothing before now
  // goes on to the choice by format and encoding, and the returned reference is not needed.
  pdf::get_named_ref(w, "F3");
  EXPECT_EQ(test_support::raised_by([&] { write_fonts(g, true, false, fonts, nullptr, w); }),
            "bitmap/svg font without custom encoding");
  // This pair of format and encoding and the next one have no way to be written. The message names
  // the function that was reached and the format it was given.
  record.subfonts[0].format = fonts::glyph_format::cff_outlines;
  record.subfonts[0].encoding = fonts::simple_identity_encoding{};
  EXPECT_EQ(test_support::raised_by([&] { write_fonts(g, true, false, fonts, nullptr, w); }),
            "write_font_simple_identity: cff_outlines");
  record.subfonts[0].format = fonts::glyph_format::ttf_outlines;
  record.subfonts[0].encoding = fonts::custom_encoding{};
  EXPECT_EQ(test_support::raised_by([&] { write_fonts(g, true, false, fonts, nullptr, w); }), "write_font_custom: ttf_outlines");
  // One-byte codes hold at most 255 glyphs: the CMap's last code is the count.
  record.subfonts[0].encoding = fonts::simple_identity_encoding{};
  // 256 glyphs are one more than allowed. The counter is wider than a byte because an 8-bit one
  // would wrap to 0 and never end the loop.
  for (std::uint16_t i = 0; i < 256; ++i)
    record.subfonts[0].glyphs.push_back(fonts::used_glyph{i, 0, 500, std::nullopt, i, fonts::glyph_index_as_code{}});
  EXPECT_EQ(test_support::raised_by([&] { write_fonts(g, true, false, fonts, nullptr, w); }),
            "write_font_simple_identity: more than 255 glyphs in a one-byte font");
}

// One Type 3 font from a hand-made subfont: a 136 x 128 bitmap made for
// 109 pixels per em in a font of 2048 units, a glyph without a bitmap and
// one the encoding does not name, and a strike made for 0 pixels per em.
TEST(FontResources, Type3CharProcs) {
  test::memory_pdf pdf;
  pdf::pdf_writer& w = pdf.w();
  test::kept_log kept;
  auto loader = test::make_loader(kept.handle);
  ::zelvar::image::image bitmap;
  bitmap.image_info.image_width = 136;
  bitmap.image_info.image_height = 128;
  bitmap.image_info.image_color_components = ::zelvar::image::image_color_components::image_color_components_rgb;
  ::zelvar::image::image_data_normal d;
  // The buffer holds width times height times three bytes, one for each colour component, so it
  // has to change along with the sizes above.
  d.image_data_buffer = ::zelvar::image::image_buffer_8_bit{bytes::from_string(std::string(136 * 128 * 3, '\x40'))};
  bitmap.image_data = std::move(d);
  fonts::glyph_image gi;
  gi.ppem_x = gi.ppem_y = 109;
  gi.hori_offset_y = -307;
  gi.data = fonts::bitmap_image{bitmap};
  fonts::subfont s;
  s.id = 3;
  s.format = fonts::glyph_format::bitmap_images;
  // Copied after the other fields are set, so it differs from gi in ppem_x alone. A strike of 0
  // cannot be scaled to the em, and the glyph is treated like one without a bitmap.
  fonts::glyph_image no_strike = gi;
  no_strike.ppem_x = 0;
  // The codes run 1, 2, 4, 3. Glyph 12 has code 4, which the encoding below does not name, so it
  // is logged and gets no entry in Widths. Glyph 13 takes code 3 and becomes the last character.
  s.glyphs = {fonts::used_glyph{10, U'a', 2550, gi, 1, fonts::cff_custom{1}},
              fonts::used_glyph{11, U'b', 1024, std::nullopt, 2, fonts::cff_custom{2}},
              fonts::used_glyph{12, U'c', 1024, gi, 3, fonts::cff_custom{4}},
              fonts::used_glyph{13, U'd', 1024, no_strike, 4, fonts::cff_custom{3}}};
  s.encoding = fonts::custom_encoding{fonts::original_encoding::unspecified_original_encoding,
                                      {{1, "g10"}, {2, "g11"}, {3, "g13"}}};
  // The font cell and the record each hold a copy of s, so s has to be complete by this point.
  auto cell = std::make_shared<fonts::used_font>();
  cell->subfonts = {s};
  fonts::used_font_record record;
  record.subfonts = {s};
  font_info::font_info info;
  info.family_name = "Pictures";
  info.units_per_em = 2048;
  info.font_bbox = {0, -512, 2048, 2048};
  auto dc = device_colors::choose_device_colors(loader, metadata::default_pdf_options(), w.profile, std::nullopt);
  auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  std::optional<colorconv::colorconv> conversion;
  colorspace::colorspace_map spaces;
  image::colorconv_errors errors = image::colorconv_errors::no_colorconv_errors;
  const image::image_context images{kept.handle, loader, dc, cache, conversion, false};
  const type3_services type3{images, spaces, errors};
  // The name must be requested before write_fonts, which skips a subfont that nobody has asked
  // for.
  const pdf::ref font = pdf::get_named_ref(w, "F3");
  write_fonts(kept.handle, true, false, {{fonts::font_ref{cell}, &record, &info}}, &type3, w);

  const std::string dict = pdf.object(font.index);
  // The box is scaled from 2048 units to 1000: -512 becomes -250 and 2048 becomes 1000.
  EXPECT_NE(dict.find("/Subtype /Type3\n/FontBBox [0 -250 1000 1000]\n/FontMatrix [0.001 0 0 0.001 0 0]\n"),
            std::string::npos) << dict;
  // 2550 * 1000 / 2048 is 1245.1, cut to 1245, and 1024 gives 500. Codes 2 and 3 keep their widths
  // although neither has a usable bitmap.
  EXPECT_NE(dict.find("/Differences [1 /g10 /g11 /g13]>>\n/FirstChar 1\n/LastChar 3\n/Widths [1245 500 500]\n"),
            std::string::npos) << "one width per named code\n" << dict;
  const std::string all = pdf.text();
  // The width is 136 * 1000 / 109 = 1247.7064 and the height 128 * 1000 / 109 = 1174.3119, both
  // measured against the strike. The offset is in font units instead: -307 * 1000 / 2048 =
  // -149.9023.
  EXPECT_NE(all.find("1245 0 d0\nq\n1247.7064 0.0000 0.0000 1174.3119 0.0000 -149.9023 cm\n\n/F3I1 Do\nQ\n"),
            std::string::npos)
      << "the bitmap scaled to its strike and lowered by its offset";
  // A glyph without a bitmap still gets a procedure that sets its width, so the text after it
  // keeps its place.
  EXPECT_NE(all.find("stream\n500 0 d0\n\nendstream"), std::string::npos) << "the width line alone";
  EXPECT_NE(all.find("/CharProcs"), std::string::npos);
  EXPECT_NE(all.find("/Resources"), std::string::npos);
  EXPECT_NE(all.find("<</XObject <</F3I1 "), std::string::npos);
  EXPECT_NE(all.find("/Width 136\n/Height 128\n"), std::string::npos) << "the image written";
  EXPECT_EQ(kept.count("glyph 11: bitmap missing"), 1);
  EXPECT_EQ(kept.count("glyph 13: bitmap missing"), 1) << "a strike of 0 pixels per em";
  EXPECT_EQ(kept.count("glyph 12: name missing"), 1);
}

// A job that draws `text` with one font, splits it into subfonts and
// writes a one-page PDF showing the text with the fonts the writer made.
struct font_file {
  test::font_job job{true};
  std::vector<fonts::grapheme> drawn;
  // The member has the same name as the namespace. Both can be used in the constructor, because a
  // name in front of :: is looked up among namespaces and types, not among members.
  std::string pdf;

  // The steps depend on their order. Mapping the characters tells the fonts which glyphs are used,
  // subsetting then assigns subfonts and codes, the content stream is built from those codes, and
  // write_fonts comes after it because it writes the subfonts whose names the content has asked
  // for.
  font_file(const std::vector<std::string>& families, std::u32string_view text, fonts::subset_options o,
            const std::function<void(const fonts::fonts&)>& setup = {}, bool compress = true) {
    // Runs before the request, so that a font face rule added here can take part in finding the
    // family.
    if (setup) setup(job.f);
    auto req = job.request(families);
    for (char32_t c : text) {
      auto g = fonts::glyph_mapping::map_char(log::internal{}, job.f, *req, false, c);
      // The content loop shows one code per drawn entry, so a character that maps to no glyph or
      // to several cannot be used here.
      if (g.size() != 1) throw std::runtime_error("one glyph per character expected");
      drawn.push_back(g[0]);
    }
    auto records = fonts::used_font_records(job.f);
    fonts::font_id_counter ids{fonts::next_font_id(job.f) + 1};
    fonts::subsetting::subset_used_fonts(job.g, ids, o, records);
    // The content loop reaches the subfonts through the fonts themselves, so the split made in the
    // records has to be stored back first.
    fonts::store_subfonts(job.f, records);
    auto used = fonts::used_fonts_in_order(job.f);

    pdf::buffer_t out(nullptr, 4096);
    auto opened = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_7, std::nullopt, "id", std::nullopt, false, nullptr);
    if (!opened) throw std::runtime_error(opened.message());
    pdf::pdf_writer& w = **opened;
    using pdf::name;
    using pdf::name_obj;
    // All four references are reserved before any object is written, because the page and the page
    // root point at each other.
    pdf::ref catalog = pdf::new_ref(w), pages = pdf::new_ref(w), page = pdf::new_ref(w), content = pdf::new_ref(w);
    // Every character shown with its subfont's code, one Tf per change.
    std::string ops = "BT 72 700 Td\n";
    pdf::dict font_names;
    fonts::font_id current = 0;
    for (const fonts::grapheme& g : drawn) {
      // The first font alone is consulted, so the whole text has to be covered by a single font.
      const auto& r = used[0];
      const std::uint32_t index = g.base_glyph->glyph.index;
      const fonts::font_id id = fonts::get_glyph_font_id(r, index);
      const fonts::subfont* sub = nullptr;
      for (const auto& s : r.font->subfonts)
        if (s.id == id) sub = &s;
      const fonts::used_glyph* u = nullptr;
      for (const auto& x : sub->glyphs)
        if (x.index == index) u = &x;
      const std::string fname = "F" + std::to_string(id);
      if (id != current) {
        // Taking the reference does two jobs: it fills the page's font resources and marks the
        // subfont for write_fonts.
        font_names.push_back({name{fname}, pdf::get_named_ref(w, fname)});
        ops += "/" + fname + " 12 Tf\n";
        current = id;
      }
      // Identity encoding reads two bytes per character and the others one. Code 5 is therefore
      // shown as <0005> or as <05>, and the wrong length would make a reader split the string at
      // the wrong places.
      const bool two_bytes = std::holds_alternative<fonts::identity_encoding>(*sub->encoding);
      std::uint32_t code = 0;
      // The code depends on how the subfont names its glyphs: a MacRoman code, a CID of the font
      // program, a custom code or, for the remaining kind, the glyph's index in the subset.
      if (const auto* m = std::get_if<fonts::macroman_char>(&u->pdf_index)) code = m->code;
      else if (const auto* c = std::get_if<fonts::cff_cid>(&u->pdf_index)) code = c->cid;
      else if (const auto* k = std::get_if<fonts::cff_custom>(&u->pdf_index)) code = k->code;
      else code = u->new_index;
      char hex[8];
      std::snprintf(hex, sizeof hex, two_bytes ? "%04x" : "%02x", code);
      ops += std::string("<") + hex + "> Tj\n";
    }
    ops += "ET\n";
    pdf::write_stream_object(w, content, pdf::stream_filter::as_is, {}, ops);
    pdf::write_object(w, page,
                      pdf::dict{{name{"Type"}, name_obj("Page")},
                                {name{"Parent"}, pages},
                                {name{"MediaBox"}, pdf::array{pdf::int_obj(0), pdf::int_obj(0), pdf::int_obj(612),
                                                              pdf::int_obj(792)}},
                                {name{"Contents"}, content},
                                {name{"Resources"}, pdf::dict{{name{"Font"}, font_names}}}});
    pdf::write_object(w, pages,
                      pdf::dict{{name{"Type"}, name_obj("Pages")},
                                {name{"Kids"}, pdf::array{page}},
                                {name{"Count"}, pdf::int_obj(1)}});
    std::vector<font_info::font_info> infos;
    for (const auto& r : used) infos.push_back(fonts::used_font_info(r));
    std::vector<font_to_write> to_write;
    // used, records and infos run in parallel, one entry per font. The addresses are taken after
    // infos has been filled, since a later push_back could move its elements.
    for (std::size_t i = 0; i < used.size(); ++i) to_write.push_back({used[i], &records[i], &infos[i]});
    auto dc = device_colors::choose_device_colors(job.loader, metadata::default_pdf_options(), w.profile,
                                                  std::nullopt);
    auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(job.loader));
    std::optional<colorconv::colorconv> conversion;
    colorspace::colorspace_map spaces;
    image::colorconv_errors errors = image::colorconv_errors::no_colorconv_errors;
    const image::image_context images{job.g, job.loader, dc, cache, conversion, compress};
    const type3_services type3{images, spaces, errors};
    write_fonts(job.g, o.embed_fonts, compress, to_write, &type3, w);
    // The catalog is written last although its number was the first reserved; the two orders are
    // independent.
    pdf::write_root_object(w, catalog, pdf::dict{{name{"Type"}, name_obj("Catalog")}, {name{"Pages"}, pages}});
    pdf::end_pdf(w, compress);
    pdf = std::string(out.view());
  }
};

// A string stays empty when its tool is not installed, so a caller that compares it has to check
// for the tool first.
struct readers {
  std::string fonts, text;
  int inked = -1;  // dark pixels of the page rendered at 72 dpi in grey; -1 without pdftoppm
};

// Writes the file into a scratch directory and runs each installed tool on it. qpdf's verdict is
// checked here, while the other results go back to the caller.
readers read_back(const std::string& pdf, const std::string& what) {
  test::scratch_dir dir;
  const std::string file = dir.write("fonts.pdf", pdf);
  readers out;
  if (test::have("qpdf")) {
    test::tool_run r = test::run({"qpdf", "--check", file}, file);
    EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
  }
  if (test::have("pdffonts")) out.fonts = test::run({"pdffonts", file}, file).out;
  if (test::have("pdftotext")) {
    // pdftotext ends a page with a form feed. The loop below drops trailing newlines and form
    // feeds so that the text can be compared with what was drawn.
    out.text = test::run({"pdftotext", "-enc", "UTF-8", file, "-"}, file).out;
    while (!out.text.empty() && (out.text.back() == '\n' || out.text.back() == '\f')) out.text.pop_back();
  }
  if (test::have("pdftoppm")) {
    test::tool_run r = test::run({"pdftoppm", "-r", "72", "-gray", "-singlefile", file}, file);
    // A binary PGM: "P5", width, height, 255, then one byte per pixel.
    std::size_t at = 0;
    // Each round skips white space and then one field. After four rounds the position is on the
    // single white space character that ends the header, so the pixels begin at at + 1.
    for (int fields = 0; fields < 4 && at < r.out.size(); ++fields) {
      while (at < r.out.size() && std::isspace(static_cast<unsigned char>(r.out[at]))) ++at;
      while (at < r.out.size() && !std::isspace(static_cast<unsigned char>(r.out[at]))) ++at;
    }
    // Leaves -1 behind once the tool has run, so a blank page counts as 0 and is not taken for a
    // missing tool.
    out.inked = 0;
    for (std::size_t i = at + 1; i < r.out.size(); ++i)
      if (static_cast<unsigned char>(r.out[i]) < 128) ++out.inked;
  }
  return out;
}

TEST(FontResources, FilesWithRealFonts) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  if (!test::have("qpdf") || !test::have("pdffonts") || !test::have("pdftotext"))
    GTEST_SKIP() << "qpdf, pdffonts or pdftotext (poppler-utils) is not installed";
  struct row {
    const char* what;
    std::vector<std::string> families;
    std::u32string text;
    bool identity;
    const char* pdffonts_type;
    // The three columns are matched together with their padding, which is why "no" is followed by
    // two blanks.
    const char* columns;  // pdffonts' emb, sub and uni
  };
  const std::vector<row> rows = {
      {"TrueType, MacRoman", {"DejaVu Sans"}, U"Hello Zelvar", false, "TrueType", "yes yes no"},
      {"TrueType, identity", {"DejaVu Sans"}, U"Hello \u0416\u03A9", true, "CID TrueType", "yes yes yes"},
      {"TrueType, Greek and Cyrillic beside Latin", {"DejaVu Sans"}, U"\u0416\u03A9\u0436", false, "TrueType", "yes yes yes"},
      {"CID-keyed CFF", {"Noto Sans CJK JP"}, U"\u6F22\u5B57\u304B\u306A", false, "CID Type 0C", "yes yes yes"},
      {"colour bitmaps, Type 3", {"Noto Color Emoji"}, U"\U0001F600\U0001F680", false, "Type 3", "yes no  yes"},
  };
  for (const row& r : rows) {
    fonts::subset_options o;
    o.force_identity_encoding = r.identity;
    font_file f(r.families, r.text, o);
    readers got = read_back(f.pdf, r.what);
    std::string expected;
    // Encodes the text as UTF-8 by hand to match the output of pdftotext. U+0416 becomes D0 96,
    // and U+1F600 becomes F0 9F 98 80.
    for (char32_t c : r.text) {
      if (c < 0x80) expected += static_cast<char>(c);
      else if (c < 0x800) expected += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      else if (c < 0x10000)
        expected += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
      else
        expected += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                     static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    EXPECT_EQ(got.text, expected) << r.what;
    EXPECT_NE(got.fonts.find(r.pdffonts_type), std::string::npos) << r.what << "\n" << got.fonts;
    EXPECT_NE(got.fonts.find(r.columns), std::string::npos) << r.what << "\n" << got.fonts;
    // Each column is three characters and a blank, so the subset column starts at offset 4.
    const bool subset = std::string_view(r.columns).substr(4, 3) == "yes";
    // The tag has to be present for a subset and absent otherwise; the Type 3 row covers the
    // second case.
    EXPECT_EQ(got.fonts.find("ZVAA") != std::string::npos, subset) << r.what << ": subset tag\n" << got.fonts;
    EXPECT_GT(got.inked, 20) << r.what << ": the glyphs draw";
  }
}

// A CID-keyed CFF subset keeps the program's own CIDs: its CIDSet flags
// those (and CID 0), not 0 to n - 1.
TEST(FontResources, CidSetOfACidKeyedSubsetFlagsItsCids) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  // Compression is off so that the bytes of the CIDSet stream can be read straight from the file.
  font_file f({"Noto Sans CJK JP"}, U"\u6F22\u5B57", fonts::subset_options{}, {}, false);
  const auto used = fonts::used_fonts_in_order(f.job.f);
  ASSERT_EQ(used.size(), 1u);
  std::set<int> cids{0};
  for (const auto& s : used[0].font->subfonts)
    for (const auto& g : s.glyphs)
      if (const auto* c = std::get_if<fonts::cff_cid>(&g.pdf_index)) cids.insert(c->cid);
  ASSERT_GT(*cids.rbegin(), 8) << "the CJK ideographs have high CIDs";
  // The set is as long as its highest CID needs: CID 8 would already take a second byte.
  std::string expected(static_cast<std::size_t>(*cids.rbegin() / 8 + 1), '\0');
  // The highest bit comes first in each byte, so CID 10 sets 0x20 in the byte with index 1.
  for (int c : cids) expected[static_cast<std::size_t>(c / 8)] |= static_cast<char>(0x80 >> (c % 8));
  const auto at = f.pdf.find("/CIDSet ");
  ASSERT_NE(at, std::string::npos);
  // The 8 is the length of "/CIDSet ", and the object number runs from there to the next blank.
  const std::string number = f.pdf.substr(at + 8, f.pdf.find(' ', at + 8) - at - 8);
  const auto object = f.pdf.find("\n" + number + " 0 obj\n");
  ASSERT_NE(object, std::string::npos);
  const auto data = f.pdf.find("stream\n", object) + 7;
  EXPECT_EQ(f.pdf.substr(data, expected.size()), expected);
  // The stream must end right after the expected bytes, so extra bytes with further flags would be
  // noticed.
  EXPECT_EQ(f.pdf.compare(data + expected.size(), 10, "\nendstream"), 0);
}

TEST(FontResources, CffFontsAndTheEmbedOption) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  if (!test::have("qpdf") || !test::have("pdffonts") || !test::have("pdftotext"))
    GTEST_SKIP() << "qpdf, pdffonts or pdftotext (poppler-utils) is not installed";
  const std::string free_sans = "/usr/share/fonts/opentype/freefont/FreeSans.otf";
  if (!std::filesystem::exists(free_sans)) GTEST_SKIP() << free_sans << " (fonts-freefont-otf) is not installed";
  // Ties this one file to the family name requested below. The rule is added while font_file is
  // being built, as its setup step.
  auto add_rule = [&](const fonts::fonts& f) {
    fonts::font_request::add_font_face_rule(f, test::rule("Free Sans Test", {test::url(free_sans)}));
  };
  struct row {
    const char* what;
    std::u32string text;
    const char* expected;
    bool identity, embed;
    const char* pdffonts_line;  // type, encoding, embedded, subset, ToUnicode
  };
  // The expected lines repeat the column widths of pdffonts, so their blanks count as well. An
  // identity-encoded font is embedded even with the option off, while the MacRoman one then stays
  // out of the file and loses its subset mark.
  const std::vector<row> rows = {
      {"MacRoman CFF", U"Office", "Office", false, true, "Type 1C           MacRoman         yes yes no"},
      {"MacRoman CFF, not embedded", U"Office", "Office", false, false, "Type 1            MacRoman         no  no  no"},
      {"custom-encoded CFF", U"Of \u0416", "Of \u0416", false, true, "Type 1C           Custom           yes yes yes"},
      {"identity CFF", U"Office", "Office", true, true, "CID Type 0C       Identity-H       yes yes yes"},
      {"identity CFF is embedded whatever the option", U"Office", "Office", true, false,
       "CID Type 0C       Identity-H       yes yes yes"},
  };
  for (const row& r : rows) {
    fonts::subset_options o;
    o.force_identity_encoding = r.identity;
    o.embed_fonts = r.embed;
    font_file f({"Free Sans Test"}, r.text, o, add_rule);
    readers got = read_back(f.pdf, r.what);
    EXPECT_EQ(got.text, r.expected) << r.what;
    EXPECT_NE(got.fonts.find(r.pdffonts_line), std::string::npos) << r.what << "\n" << got.fonts;
    // The message has to appear in the last row, where embedding goes against the option, and must
    // be absent in the other four.
    EXPECT_EQ(f.job.logged("embedding font \"FreeSans"), r.identity && !r.embed) << r.what;
  }
}

}  // namespace
}  // namespace zelvar::writepdf::font
