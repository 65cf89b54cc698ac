// Whole pages through the page driver and the PDF writer: a hand-made page
// with a bordered, coloured block and a line of text becomes a PDF file that
// qpdf accepts and pdftotext reads back; the driver's own geometry (page
// border to the bleed edge, margin-box artifacts, body transformation,
// printer marks) on the written content.
#include "paint/painter.h"

#include "writepdf/image_options.h"
#include "paint/paint_color.h"
#include "paint/paint_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "css/page/page.h"
#include "font_job.h"
#include "fonts/glyph_mapping.h"
#include "fonts/font_metrics.h"
#include "fonts/glyphs.h"
#include "pdf/content_item.h"
#include "pdf/file.h"
#include "support.h"
#include "support/pinned_fonts.h"
#include "support/scratch.h"
#include "support/tools.h"
#include "writepdf/drawing_walk.h"
#include "writepdf/writepdf.h"

namespace zelvar::writepdf::page_content {
namespace {

namespace alt = pack::box_content_alt;
using paint_test::with_abs;
namespace cb = css::box;
using paint_test::make_style;

css::box::borders solid_borders(double w, const css::color::color& c) {
  css::box::borders b;
  for (auto* side : {&b.borders_border_top_style, &b.borders_border_right_style, &b.borders_border_bottom_style,
                     &b.borders_border_left_style})
    *side = cb::line_style::solid;
  for (auto* width : {&b.borders_border_top_width, &b.borders_border_right_width, &b.borders_border_bottom_width,
                      &b.borders_border_left_width})
    width->value = w;
  for (auto* colour : {&b.borders_border_top_color, &b.borders_border_right_color, &b.borders_border_bottom_color,
                       &b.borders_border_left_color})
    *colour = c;
  return b;
}

css::color::color rgb(double r, double g, double b) { return css::color::color{css::color::computed::rgb{r, g, b}}; }

pack::held<used_style::used_style> used(const css::color::color& bg, const css::box::borders& b = {}) {
  auto u = std::make_shared<used_style::used_style>();
  u->used_background_color = bg;
  u->used_borders = b;
  return pack::held<used_style::used_style>(u);
}

// A box of the page at (x, y), w x h, in `style` over a background of `bg`.
pack::box page_box(double x, double y, double w, double h, css::style::style_ptr style = make_style(),
                   const css::color::color& bg = css::color::color{css::color::computed::transparent{}}) {
  pack::box b;
  b.box_x = x;
  b.box_y = y;
  b.box_w = w;
  b.box_h = h;
  b.box_style = std::move(style);
  b.box_used_style = used(bg);
  return b;
}

// A 300 x 200 page with one block (20, 180) 260 x 100, light blue with a
// 2 pt red border, holding one line of text at baseline 150.
pack::packed_page text_page(const std::vector<fonts::grapheme>& text,
                            const css::style::style_ptr& style = make_style(),
                            const pdf::content_item::content_item& item = {}) {
  pack::charsbox run;
  run.charsbox_content_item = item;
  run.charsbox_x = 30;
  run.charsbox_y = 150;
  run.charsbox_w = fonts::graphemes_width(false, text, 12);
  run.charsbox_cs = pack::grapheme_array{text};
  pack::linebox line;
  line.linebox_x = 30;
  line.linebox_w = 240;
  line.linebox_base = 150;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{run});
  pack::box block;
  block.box_x = 20;
  block.box_y = 180;
  block.box_w = 260;
  block.box_h = 100;
  block.box_style = style;
  block.box_used_style = used(rgb(0.8, 0.9, 1), solid_borders(2, rgb(1, 0, 0)));
  block.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
  pack::packed_page page = pack::plain_page(300, 200);
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{block});
  return page;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct written {
  bool ok = false;
  std::string pdf;
};

written write_document(test::font_job& job, const std::vector<pack::packed_page>& pages,
                       const images::images* cache = nullptr,
                       const std::function<void(pdf_document&)>& edit = {}) {
  painter::document_painter p(job.f);
  unbuilt_page_rasteriser raster;
  write_context ctx;
  ctx.log = &job.g;
  ctx.loader = &job.loader;
  ctx.images = cache;
  ctx.painter = &p;
  ctx.rasteriser = &raster;
  ctx.clock = [] { return isodate::date{2026, 12, 17, isodate::time{8, 0, 0, isodate::utc{}}}; };
  pdf_document doc;
  doc.pdf_options = metadata::default_pdf_options();
  if (edit) edit(doc);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    doc.pages_with_annots.emplace_back(pages[i], pack::packed_page_annots{});
    doc.page_labels.emplace_back(static_cast<std::int64_t>(i + 1), std::nullopt);
  }
  pdf::buffer_t out(nullptr, 4096);
  written w;
  w.ok = write_pdf(ctx, out, doc, metadata::identify_pdf_profile::may_identify_pdf_profile, nullptr);
  w.pdf = std::string(out.view());
  return w;
}

// The file written into `dir`, after qpdf has checked it.
std::string checked_file(test::scratch_dir& dir, const std::string& name, const std::string& pdf) {
  const std::string file = dir.write(name, pdf);
  const auto check = test::run({"qpdf", "--check", file}, file);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  return file;
}

std::vector<fonts::grapheme> shape(test::font_job& job, std::u32string_view text) {
  auto req = job.request({"DejaVu Sans"});
  std::vector<fonts::grapheme> out;
  for (char32_t c : text) {
    auto g = fonts::glyph_mapping::map_char(log::internal{}, job.f, *req, false, c);
    out.insert(out.end(), g.begin(), g.end());
  }
  return out;
}

TEST(PagePainting, ABlockWithBorderBackgroundAndTextBecomesAReadablePdf) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  if (!test::have("qpdf") || !test::have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext (poppler-utils) is not installed";
  test::font_job job(true);
  // Two pages sharing the font: it is written once, as one subset.
  const auto page = text_page(shape(job, U"Painted pages"));
  const written w = write_document(job, {page, page});
  ASSERT_TRUE(w.ok) << job.err->text();
  test::scratch_dir dir;
  const std::string file = checked_file(dir, "page.pdf", w.pdf);
  const auto text = test::run({"pdftotext", "-enc", "UTF-8", file, "-"}, file).out;
  EXPECT_EQ(text, "Painted pages\n\n\fPainted pages\n\n\f");
  if (test::have("pdffonts")) {
    const auto fonts = test::run({"pdffonts", file}, file).out;
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 3) << "a header of two lines and one font\n" << fonts;
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  }
  // The block's fill and its border are in the content.
  const auto qdf = test::run({"qpdf", "--qdf", "--object-streams=disable", file, "-"}, file).out;
  EXPECT_NE(qdf.find("0.8000 0.9000 1.0000 rg"), std::string::npos);
  EXPECT_NE(qdf.find("1.0000 0.0000 0.0000 rg"), std::string::npos) << "the solid border is filled";
}

TEST(PagePainting, PdfX1aPagesAreConvertedToCmykAndClaimTheProfile) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  if (!test::have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  test::font_job job(true);
  const written w = write_document(job, {text_page(shape(job, U"Painted pages"))}, nullptr, [](pdf_document& d) {
    d.metadata.title = "Painted pages";
    d.pdf_options.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfx_1a_2001);
    d.pdf_options.pdf_output_intent = test::file_locator(ZELVAR_DATA_DIR "/icc/ISOcoated_v2_300_bas.icc");
  });
  ASSERT_TRUE(w.ok) << job.err->text();
  test::scratch_dir dir;
  const std::string file = checked_file(dir, "x1a.pdf", w.pdf);
  // The fill, the border and the text are CMYK; nothing is left in RGB.
  const auto qdf = test::run({"qpdf", "--qdf", "--object-streams=disable", file, "-"}, file).out;
  EXPECT_EQ(qdf.find(" rg\n"), std::string::npos);
  EXPECT_EQ(qdf.find(" RG\n"), std::string::npos);
  EXPECT_GE(count_of(qdf, " k\n"), 3u);
  // So the file claims the profile.
  EXPECT_NE(qdf.find("/GTS_PDFXVersion"), std::string::npos) << job.err->text();
  EXPECT_FALSE(job.logged("pdf_profile_error")) << job.err->text();
}

// ---- The driver's geometry, on the written content ----

// The page as written into a content stream, with both marking flags.
std::string paint_written(const pack::packed_page& page, bool marked = true) {
  resource_tables tables;
  return paint_test::stream().page(paint_page(write_info0{}, page, marked, marked, tables));
}

pack::packed_page bordered_page(bool rounded) {
  pack::packed_page page = pack::plain_page(300, 200);
  page.paper_areas.pa_real_margin_area = {190, 10, 10, 290};
  css::box::borders b;
  b.borders_border_top_style = cb::line_style::solid;
  b.borders_border_top_width.value = 2;
  b.borders_border_top_color = rgb(0, 0, 1);
  if (rounded) b.borders_border_top_left_radius = css::box::radius{css::box::radius_length{4}, css::box::radius_length{4}};
  auto u = std::make_shared<used_style::used_style>();
  u->used_borders = b;
  u->used_margins = used_style::four_used_margins{0, 10, 10, 10};
  page.paper_used_style = prepack::opaque<used_style::used_style>::make(u);
  return page;
}

TEST(PagePainting, PageBorderReachesTheBleedEdgeOnlyWhenSquare) {
  // A solid top side on a zero top margin grows by the 10 pt to the sheet's
  // edge: it covers 188 to 200. A rounded corner keeps it at the margin
  // area (188 to 190).
  const std::string square = paint_written(bordered_page(false));
  EXPECT_NE(square.find("/Artifact <</Type /Layout>> BDC\n0.0000 0.0000 1.0000 rg\n"), std::string::npos) << square;
  EXPECT_NE(square.find("10.0000 188.0000 280.0000 12.0000 re\n"), std::string::npos) << square;
  const std::string rounded = paint_written(bordered_page(true));
  EXPECT_EQ(rounded.find("200.0000"), std::string::npos) << rounded;
  EXPECT_NE(rounded.find("290.0000 190.0000 l"), std::string::npos) << rounded;
  EXPECT_NE(rounded.find("290.0000 188.0000 l"), std::string::npos) << rounded;
}

pack::margin_box margin_box(css::page::region r, double y) {
  pack::margin_box mb;
  mb.margin_region = r;
  mb.margin_box_style = make_style();
  auto u = std::make_shared<used_style::used_style>();
  u->used_background_color = rgb(0.5, 0.5, 0.5);
  u->used_borders = solid_borders(1, rgb(0, 0, 0));
  mb.margin_box_used_style = prepack::opaque<used_style::used_style>::make(u);
  mb.margin_pos = {100, y};
  mb.margin_size = {100, 20};
  mb.margin_bleed_box = {200, 0, 0, 300};
  return mb;
}

TEST(PagePainting, MarginBoxesAreArtifactsByRegion) {
  pack::packed_page page = pack::plain_page(300, 200);
  page.margin_boxes = prepack::list_of<pack::margin_box>(std::vector<pack::margin_box>{
      margin_box(css::page::region::top_center, 190), margin_box(css::page::region::left_middle, 100)});
  const std::string marked = paint_written(page);
  // The header's background reaches the bleed box top (170 to 200); its
  // border stays on its own rectangle (170 to 190). The side box reaches
  // the bleed box's left edge. Nothing inside is marked again.
  EXPECT_EQ(marked,
            "/Artifact <</Type /Pagination\n/Subtype /Header>> BDC\n0.5000 g\n/GS1 gs\n/GS2 gs\n/GS3 gs\n"
            "100.0000 170.0000 100.0000 30.0000 re\nf*\n0 g\n100.0000 170.0000 100.0000 20.0000 re\n"
            "101.0000 171.0000 98.0000 18.0000 re\nf*\nEMC\n"
            "/Artifact <</Type /Pagination>> BDC\n0.5000 g\n0.0000 80.0000 200.0000 20.0000 re\nf*\n0 g\n"
            "100.0000 80.0000 100.0000 20.0000 re\n101.0000 81.0000 98.0000 18.0000 re\nf*\nEMC\n");
  EXPECT_EQ(paint_written(page, false).find("Artifact"), std::string::npos);
}

TEST(PagePainting, BodyTransformsAndMarks) {
  pack::packed_page page = pack::plain_page(300, 200);
  pack::box block = page_box(10, 50, 10, 10, make_style(), rgb(0.25, 0, 0));
  block.box_content = alt::boxes{};
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{block});
  page.margin_boxes = prepack::list_of<pack::margin_box>(
      std::vector<pack::margin_box>{margin_box(css::page::region::bottom_center, 20)});
  page.rotate_body = pack::zelvar_rotate_body::rotate_body_90;
  page.scaled = 2;
  auto ps = std::make_shared<css::page::page_style>(css::page::default_page_style());
  ps->page_marks = css::page::marks::both;
  page.packed_page_style = prepack::opaque<css::page::page_style>::make(ps);

  const auto at = [](const std::string& text, const std::string& what) { return text.find(what); };
  // The rotation, then the scale, then the body; the margin box and marks
  // outside both.
  std::string s = paint_written(page, false);
  const auto rotate = at(s, "0.0000 -1.0000 1.0000 0.0000 0.0000 200.0000 cm"), scale = at(s, "0.5000 0.0000 0.0000 0.5000 0.0000 0.0000 cm");
  const auto body = at(s, "0.2500 0.0000 0.0000 rg"), margin = at(s, "0.5000 0.5000 0.5000 rg");
  ASSERT_NE(rotate, std::string::npos) << s;
  ASSERT_NE(scale, std::string::npos) << s;
  EXPECT_LT(rotate, scale);
  EXPECT_LT(scale, body);
  EXPECT_LT(body, at(s, "Q"));
  EXPECT_GT(margin, at(s, "Q")) << "the margin box is outside the body's transformation";
  // Crop then cross marks, each its own stroked path: two strokes.
  std::size_t strokes = 0;
  for (auto at = s.find("\nS\n"); at != std::string::npos; at = s.find("\nS\n", at + 1)) ++strokes;
  EXPECT_EQ(strokes, 2u) << s;
  EXPECT_NE(s.find("0.0000 224.0000 m\n0.0000 200.0000 l\n"), std::string::npos) << "the first crop mark";
  // Margin boxes that shrink with the body share its scale, never its
  // rotation: a second scale, after the body's restore.
  page.shrink_margin_boxes = true;
  s = paint_written(page, false);
  const auto second_scale = s.find("0.5000 0.0000 0.0000 0.5000 0.0000 0.0000 cm", at(s, "Q"));
  ASSERT_NE(second_scale, std::string::npos) << s;
  EXPECT_LT(second_scale, at(s, "0.5000 0.5000 0.5000 rg"));
}

TEST(PagePainting, AnEmptyPageDrawsNothing) {
  EXPECT_EQ(paint_written(pack::plain_page(300, 200)), "");
}

// ---- The ellipsis cut ----

fonts::grapheme glyph(double advance, double kerning = 0, bool anchored = false) {
  auto g = std::make_shared<fonts::shaped_glyph>();
  g->glyph.hori_advance = advance;
  fonts::grapheme out;
  out.base_glyph = g;
  out.kerning = kerning;
  if (anchored) out.place = fonts::adjust_anchor{{0.1, 0}, {0.05, 0}};
  return out;
}

// The cut as first defined: every prefix (suffix) measured whole.
std::vector<text::text_segment> naive_cut(std::vector<text::text_segment> runs, const graphemes& e, double x0,
                                          double x1, bool rtl, double size, double ls) {
  auto adv = [&](const graphemes& g) { return fonts::graphemes_advance(rtl, false, g, ls, size).second; };
  auto prefix = [&](const text::text_segment& r) -> std::optional<text::text_segment> {
    for (std::size_t k = r.second.size(); k >= 1; --k) {
      graphemes p(r.second.begin(), r.second.begin() + static_cast<std::ptrdiff_t>(k));
      p.insert(p.end(), e.begin(), e.end());
      if (r.first + adv(p) <= x1 + 1e-6) return text::text_segment{r.first, p};
    }
    return std::nullopt;
  };
  auto suffix = [&](const text::text_segment& r) -> std::optional<text::text_segment> {
    const double right = r.first + adv(r.second);
    for (std::size_t j = 0; j < r.second.size(); ++j) {
      graphemes p(e);
      p.insert(p.end(), r.second.begin() + static_cast<std::ptrdiff_t>(j), r.second.end());
      if (right - adv(p) >= x0 - 1e-6) return text::text_segment{right - adv(p), p};
    }
    return std::nullopt;
  };
  auto right = [&](const std::vector<text::text_segment>& rs) {
    if (rs.empty()) return rs;
    const auto& last = rs.back();
    if (last.first < x1 && last.first + adv(last.second) <= x1 + 1e-6) return rs;
    for (std::size_t i = rs.size(); i-- > 0;) {
      if (rs[i].first >= x1) continue;
      if (auto c = prefix(rs[i])) {
        std::vector<text::text_segment> out(rs.begin(), rs.begin() + static_cast<std::ptrdiff_t>(i));
        out.push_back(*c);
        return out;
      }
    }
    return rs;
  };
  auto left = [&](const std::vector<text::text_segment>& rs) {
    if (rs.empty()) return rs;
    const auto& first = rs.front();
    if (first.first + adv(first.second) > x0 && first.first >= x0 - 1e-6) return rs;
    for (std::size_t i = 0; i < rs.size(); ++i) {
      if (rs[i].first + adv(rs[i].second) <= x0) continue;
      if (auto c = suffix(rs[i])) {
        std::vector<text::text_segment> out{*c};
        out.insert(out.end(), rs.begin() + static_cast<std::ptrdiff_t>(i) + 1, rs.end());
        return out;
      }
    }
    return rs;
  };
  return left(right(runs));
}

// Equal runs, the positions up to the rounding of sums taken in another
// order.
bool same_cut(const std::vector<text::text_segment>& a, const std::vector<text::text_segment>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i].first - b[i].first) > 1e-9 || a[i].second != b[i].second) return false;
  return true;
}

TEST(PagePainting, EllipsisCutMatchesMeasuringEveryPrefix) {
  // Glyphs of 5 pt at size 10; the ellipsis is 8 pt wide.
  const graphemes e{glyph(0.8)};
  struct row {
    const char* what;
    std::vector<text::text_segment> runs;
    double x0, x1;
    std::vector<std::pair<double, std::size_t>> expected;  // each run's x and length
  };
  const graphemes ten(10, glyph(0.5));
  const row rows[] = {
      // 0 + 5k + 8 <= 30: 4 glyphs and the ellipsis.
      {"right end", {{0, ten}}, -100, 30, {{0, 5}}},
      {"fits whole", {{0, ten}}, -100, 50, {{0, 10}}},
      // The second run starts past the clip and goes; the first is cut
      // even though it would fit whole.
      {"run past the clip", {{0, graphemes(4, glyph(0.5))}, {40, ten}}, -100, 30, {{0, 5}}},
      // Not even one glyph and the ellipsis fit in the second run (starts at
      // 25, 25 + 13 > 30): it goes and the first run is cut.
      {"ellipsis alone does not fit", {{0, ten}, {25, ten}}, -100, 30, {{0, 5}}},
      // Left end: right edge 50, keep the longest suffix whose start is >= 20.
      {"left end", {{0, ten}}, 20, 100, {{22, 5}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto got = cut_runs_for_ellipsis(r.runs, e, r.x0, r.x1, false, false, 10, 0);
    ASSERT_EQ(got.size(), r.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, r.expected[i].first, 1e-9);
      EXPECT_EQ(got[i].second.size(), r.expected[i].second);
    }
    EXPECT_TRUE(same_cut(got, naive_cut(r.runs, e, r.x0, r.x1, false, 10, 0)));
  }
  // Kerning, cursive anchors, letter spacing and both directions, against
  // measuring each prefix and suffix whole.
  std::uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16 & 0x7fff; };
  for (int round = 0; round < 200; ++round) {
    std::vector<text::text_segment> runs;
    double x = 0;
    for (int k = 0; k < 3; ++k) {
      graphemes g;
      const int n = 1 + static_cast<int>(next() % 12);
      for (int i = 0; i < n; ++i)
        g.push_back(glyph(0.3 + (next() % 5) * 0.1, (next() % 3) * -0.02, next() % 4 == 0));
      runs.emplace_back(x, g);
      x += fonts::graphemes_advance(false, false, g, 0.5, 10).second + 2;
    }
    const graphemes ell{glyph(0.6, 0, next() % 2 == 0), glyph(0.2)};
    const bool rtl = round % 2 == 1;
    const double x0 = (next() % 40) - 5.0, x1 = x0 + 10 + (next() % 100);
    ASSERT_TRUE(same_cut(cut_runs_for_ellipsis(runs, ell, x0, x1, rtl, false, 10, 0.5),
                         naive_cut(runs, ell, x0, x1, rtl, 10, 0.5)))
        << "round " << round;
  }
}

// The cut keeps a mark the font left apart from its letter (a grapheme of
// its own) with the letter, and measures letter spacing after the whole
// character: a, b, a mark, c, d at size 10 (0.5 em letters), spacing 0.5,
// the ellipsis 8 wide.
TEST(PagePainting, EllipsisCutKeepsAMarkWithItsLetter) {
  auto with_char = [](double advance, char32_t c) {
    fonts::grapheme g = glyph(advance);
    auto s = std::make_shared<fonts::shaped_glyph>(*g.base_glyph);
    s->unicodes = std::u32string(1, c);
    g.base_glyph = s;
    return g;
  };
  const graphemes e{with_char(0.8, 0x2026)};
  const struct {
    const char* what;
    double mark_em, x1;
    std::size_t kept;  // graphemes before the ellipsis
  } rows[] = {
      // a, b and the mark take 11 with two spacings; the ellipsis 8.5.
      {"the mark's spacing is the letter's", 0, 19.7, 3},
      // With the mark 1 wide only a fits before the ellipsis: a cut after
      // b would leave its mark behind.
      {"no cut between a letter and its mark", 0.1, 20, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const graphemes g{with_char(0.5, U'a'), with_char(0.5, U'b'), with_char(r.mark_em, 0x31B), with_char(0.5, U'c'),
                      with_char(0.5, U'd')};
    const auto got = cut_runs_for_ellipsis({{0, g}}, e, -100, r.x1, false, false, 10, 0.5);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second.size(), r.kept + 1);
    EXPECT_LE(fonts::graphemes_advance(false, false, got[0].second, 0.5, 10).second, r.x1 + 1e-9);
  }
}

// ---- Images ----

// A 4 x 2 pixel opaque bitmap in the cache.
std::pair<images::image_id, images::images> bitmap() {
  std::vector<int> rgba;
  for (int i = 0; i < 4 * 2; ++i) rgba.insert(rgba.end(), {200, 40, 40, 255});
  return images::add_rgba_bitmap(4, 2, bytes::from_byte_list(rgba), images::init_images({}));
}

// A page with one image box of 60 x 30 (at 20, 100 top-left) in the style
// given.
pack::packed_page image_page(const images::image_id& id, const paint_test::style_edit& edit = {}) {
  pack::imagebox ib;
  ib.imagebox_content = id;
  ib.imagebox_pos = {20, 100};
  ib.imagebox_size = {60, 30};
  pack::box b = page_box(20, 100, 60, 30, make_style(edit));
  b.box_content = alt::image{pack::shared<pack::imagebox>(ib)};
  pack::packed_page page = pack::plain_page(300, 200);
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{b});
  return page;
}

TEST(PagePainting, ImagesArePlacedFittedAndClipped) {
  const auto [id, cache] = bitmap();
  struct row {
    const char* what;
    paint_test::style_edit edit;
    const char* expected;  // the drawing between q and Q
  };
  const row rows[] = {
      // fill: the unit square onto the box, no clip.
      // Then full alpha, no soft mask, no overprint (three graphics
      // states, the stream's state being unknown), and the image.
      {"fill", {}, "q\n60.0000 0.0000 0.0000 30.0000 20.0000 70.0000 cm\n/GS1 gs\n/GS2 gs\n/GS3 gs\n/I1 Do\nQ\n"},
      // 4 x 2 pixels have the box's ratio: contain fills it too.
      {"contain, same ratio", [](auto&, auto& m) { m.mu_object_fit = cb::object_fit::contain; },
       "q\n60.0000 0.0000 0.0000 30.0000 20.0000 70.0000 cm\n/GS1 gs\n/GS2 gs\n/GS3 gs\n/I1 Do\nQ\n"},
      // none: the image keeps its 3 x 1.5 pt, centred; clipped to the box.
      {"none", [](auto&, auto& m) { m.mu_object_fit = cb::object_fit::none; },
       "q\n20.0000 70.0000 60.0000 30.0000 re\nW*\nn\n3.0000 0.0000 0.0000 1.5000 48.5000 84.2500 cm\n/GS1 gs\n"
       "/GS2 gs\n/GS3 gs\n/I1 Do\nQ\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    resource_tables tables;
    const std::string text =
        paint_test::stream().page(paint_page(write_info0{}, image_page(id, r.edit), false, false, tables));
    EXPECT_EQ(text, r.expected);
    EXPECT_EQ(tables.images.map_by_key.size(), 1u);
  }
  // Opacity 0 draws nothing and names no image.
  resource_tables tables;
  const auto none = paint_page(write_info0{}, image_page(id, [](auto&, auto& m) { m.mu_opacity.value = 0; }), false,
                               false, tables);
  EXPECT_TRUE(tables.images.map_by_key.empty());
  (void)none;
}

TEST(PagePainting, ImageOrientationAndIntegerPlacement) {
  EXPECT_EQ(image_options::flags_matrix({.flip_horiz = true, .transpose = true}), (matrix::matrix{0, -1, 1, 0, 0, 1}));
  EXPECT_EQ(image_options::flags_matrix({.flip_horiz = true, .rotate_180 = true}), (matrix::matrix{1, 0, 0, -1, 0, 1}));
  EXPECT_EQ(image_options::flags_matrix({.transpose = true}), (matrix::matrix{0, -1, -1, 0, 1, 1}));
  ::zelvar::image::image_info info;
  info.image_orientation = ::zelvar::image::image_orientation_flags{false, false, true};
  EXPECT_TRUE(image_options::orientation_matrix(info, cb::image_orientation::from_image));
  EXPECT_FALSE(image_options::orientation_matrix(info, cb::image_orientation::none));
  EXPECT_EQ(paint_test::write_form(image_placement({100.4, 0, 0, 49.5, 10.5, 700.49}, true)),
            "100 0 0 50 11 700 cm\n");
}

TEST(PagePainting, AnImageDrawnOnTwoPagesIsWrittenOnce) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  if (!test::have("qpdf") || !test::have("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages (poppler-utils) is not installed";
  test::font_job job(true);
  const auto [id, cache] = bitmap();
  const auto page = image_page(id);
  const written w = write_document(job, {page, page}, &cache);
  ASSERT_TRUE(w.ok) << job.err->text();
  test::scratch_dir dir;
  const std::string file = checked_file(dir, "image.pdf", w.pdf);
  const auto list = test::run({"pdfimages", "-list", file}, file).out;
  // A header of two lines, then one line per placement.
  std::vector<std::string> lines;
  std::istringstream in(list);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u) << list;
  std::istringstream a(lines[2]), b(lines[3]);
  std::vector<std::string> fa, fb;
  for (std::string f; a >> f;) fa.push_back(f);
  for (std::string f; b >> f;) fb.push_back(f);
  ASSERT_GE(fa.size(), 12u);
  EXPECT_EQ(fa[3], "4") << "width";
  EXPECT_EQ(fa[10], fb[10]) << "the same object on both pages\n" << list;
}

// ---- Resources written once ----

// The objects of a file written without object streams: each object's text
// up to its stream data (or its end), by number.
std::map<int, std::string> objects_of(const std::string& pdf) {
  std::map<int, std::string> out;
  static const std::regex header("(\\d+) 0 obj\\n");
  for (std::sregex_iterator it(pdf.begin(), pdf.end(), header), end; it != end; ++it) {
    const std::size_t from = static_cast<std::size_t>(it->position() + it->length());
    const std::size_t stop = std::min(pdf.find("\nstream\n", from), pdf.find("\nendobj", from));
    std::string text = pdf.substr(from, stop - from);
    if (pdf.compare(stop, 8, "\nstream\n") == 0) text += "\nstream";
    out[std::stoi((*it)[1])] = std::move(text);
  }
  return out;
}

struct resource_counts {
  std::size_t objects = 0, font_programs = 0, font_descriptors = 0, images = 0, icc_profiles = 0, patterns = 0;
  std::vector<std::string> plain_streams;  // streams written without a filter
  friend bool operator==(const resource_counts&, const resource_counts&) = default;
};

// The streams written plain whatever the compression: the XMP metadata
// (readers must find it unfiltered), a calculator function of 80 bytes or
// less, and the form of a gradient's opacity mask.
bool left_plain(const std::string& stream_head) {
  if (stream_head.find("/Type /Metadata") != std::string::npos) return true;
  static const std::regex length("/Length (\\d+)");
  std::smatch m;
  if (stream_head.find("/FunctionType 4") != std::string::npos && std::regex_search(stream_head, m, length))
    return std::stoi(m[1]) <= 80;
  return stream_head.find("/Subtype /Form") != std::string::npos &&
         stream_head.find("/CS /DeviceGray") != std::string::npos && stream_head.find("/Shading") != std::string::npos;
}

resource_counts count_resources(const std::string& pdf) {
  resource_counts c;
  for (const auto& [n, text] : objects_of(pdf)) {
    ++c.objects;
    const bool stream = text.ends_with("\nstream");
    c.font_programs += count_of(text, "/FontFile");
    c.font_descriptors += count_of(text, "/Type /FontDescriptor");
    c.images += count_of(text, "/Subtype /Image");
    c.patterns += count_of(text, "/PatternType");
    // An ICC profile is the only stream with /N and no /Type or /Subtype.
    if (stream && text.find("/N ") != std::string::npos && text.find("/Type") == std::string::npos &&
        text.find("/Subtype") == std::string::npos)
      ++c.icc_profiles;
    if (stream && text.find("/Filter") == std::string::npos && !left_plain(text)) c.plain_streams.push_back(text);
  }
  return c;
}

// A page of text in a bordered, coloured block, an image box, a box whose
// background tiles that image and one with a linear gradient: everything
// but the page content is the same on every page.
pack::packed_page resource_page(test::font_job& job, const images::image_id& image) {
  pack::packed_page page = text_page(shape(job, U"Written once"));
  std::vector<pack::box> boxes(page.body_box.body_content->begin(), page.body_box.body_content->end());
  boxes.push_back(image_page(image).body_box.body_content->front());
  namespace rs = css::box;
  prepack::bg_alt::bg_image tiled;
  tiled.image = prepack::bg_image_alt::image_bg{image, rs::image_orientation::none};
  tiled.bg_repeat = {rs::repeat_style_component::repeat, rs::repeat_style_component::repeat};
  tiled.bg_position = {rs::bg_position_min<rs::bg_length>{}, rs::bg_position_min<rs::bg_length>{}};
  tiled.bg_size = rs::background_size_pair<rs::bg_length>{};
  tiled.bg_origin = rs::box_sizing::border_box;
  prepack::bg_alt::bg_image gradient = tiled;
  prepack::bg_image_alt::gradient g;
  g.value.type = rs::gradient_linear<rs::gradient_angle>{rs::gradient_to_right{}};
  g.value.stops = {{std::nullopt, rgb(1, 0, 0)}, {std::nullopt, rgb(0, 0, 1)}};
  gradient.image = g;
  gradient.bg_repeat = {rs::repeat_style_component::no_repeat, rs::repeat_style_component::no_repeat};
  double x = 100;
  for (const auto& layer : {tiled, gradient}) {
    pack::box b;
    b.box_x = x;
    b.box_y = 60;
    b.box_w = 60;
    b.box_h = 40;
    b.box_style = make_style();
    auto u = std::make_shared<used_style::used_style>();
    u->used_background_color = css::color::color{css::color::computed::transparent{}};
    u->background_image = {prepack::bg{layer}};
    b.box_used_style = pack::held<used_style::used_style>(u);
    b.box_content = alt::boxes{};
    boxes.push_back(std::move(b));
    x += 80;
  }
  page.body_box.body_content = pack::boxes(std::move(boxes));
  return page;
}

TEST(WrittenOnce, MorePagesAddOnlyPageContent) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const auto [id, cache] = bitmap();
  auto counts = [&](int pages) {
    test::font_job job(true);
    const written w = write_document(job, std::vector<pack::packed_page>(pages, resource_page(job, id)), &cache,
                                     [](pdf_document& d) {
                                       d.metadata.title = "Written once";
                                       d.pdf_options.object_streams = false;
                                       d.pdf_options.pdf_profile =
                                           pdf::profile::make(pdf::profile::profile_kind::pdfx_1a_2001);
                                       d.pdf_options.pdf_output_intent =
                                           test::file_locator(ZELVAR_DATA_DIR "/icc/ISOcoated_v2_300_bas.icc");
                                     });
    EXPECT_TRUE(w.ok) << job.err->text();
    if (test::have("qpdf")) {
      test::scratch_dir dir;
      checked_file(dir, "once.pdf", w.pdf);
    }
    return count_resources(w.pdf);
  };
  const resource_counts one = counts(1), two = counts(2), twenty = counts(20);
  // One program per subfont, one XObject for the image wherever it is
  // drawn, one stream for the output intent's profile, one pattern per
  // background.
  EXPECT_EQ(two.font_programs, 1u);
  EXPECT_EQ(two.font_descriptors, 1u);
  EXPECT_EQ(two.images, 1u);
  EXPECT_EQ(two.icc_profiles, 1u);
  EXPECT_EQ(two.patterns, 2u);
  // A page adds its page object and its content stream, nothing more.
  const std::size_t per_page = two.objects - one.objects;
  EXPECT_LE(per_page, 3u);
  resource_counts expected = two;
  expected.objects = two.objects + 18 * per_page;
  EXPECT_EQ(twenty, expected) << "objects " << twenty.objects << " for " << expected.objects;
  // Compression is on: every stream is compressed but those left plain.
  EXPECT_TRUE(twenty.plain_streams.empty()) << twenty.plain_streams.front();
}

// ---- Inline content ----

pack::charsbox chars_at(const std::vector<fonts::grapheme>& text, double x) {
  pack::charsbox c;
  c.charsbox_x = x;
  c.charsbox_y = 100;
  c.charsbox_w = 20;
  c.charsbox_cs = pack::grapheme_array{text};
  return c;
}

pack::nested_spanbox span_at(double x, pack::spanbox_list content, const paint_test::style_edit& edit) {
  pack::nested_spanbox sp;
  sp.spanbox_x = x;
  sp.spanbox_y = 110;
  sp.spanbox_w = 20;
  sp.spanbox_h = 14;
  sp.spanbox_base = 100;
  sp.spanbox_content = pack::spanboxes(std::move(content));
  sp.spanbox_style = make_style(edit);
  sp.spanbox_used_style = used(rgb(0, 1, 0));
  return sp;
}

// A paragraph with an underline over "ab", a span over "cd" and "ef", at
// x 10, 30 and 50, each 20 wide.
std::string underlined_line(test::font_job& job, const paint_test::style_edit& span_style, bool tagged = false,
                            const pack::charsbox_lrspace& lr = {}, bool line_through = false) {
  auto f = std::make_shared<font_metrics::font_metrics_scaled>();
  f->underline_thick = 1;
  f->underline_pos = -2;
  pack::linebox line;
  line.linebox_x = 10;
  line.linebox_w = 200;
  line.linebox_base = 100;
  line.linebox_font_metrics = pack::held<font_metrics::font_metrics_scaled>(f);
  auto ab = chars_at(shape(job, U"ab"), 10);
  ab.charsbox_lrspace = lr;
  if (tagged) {
    ab.charsbox_content_item = pdf::content_item::new_content_item(true);
    pdf::content_item::reference_content_item(ab.charsbox_content_item, 1,
                                              pdf::marked_content_tag_from_parent{"P"});
  }
  line.linebox_content = pack::spanboxes(pack::spanbox_list{
      ab, span_at(30, {chars_at(shape(job, U"cd"), 30)}, span_style), chars_at(shape(job, U"ef"), 50)});
  pack::box para = page_box(0, 150, 300, 100, make_style([line_through](auto&, auto& m) {
                               m.mu_text_decoration_line.underline = true;
                               m.mu_text_decoration_line.line_through = line_through;
                             }));
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
  pack::packed_page page = pack::plain_page(300, 200);
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{para});
  painter::prepare_fonts(job.g, job.f, {});
  resource_tables tables;
  return paint_test::stream().page(paint_page(write_info0{}, page, tagged, tagged, tables));
}

TEST(PagePainting, ARunsFurtherSegmentsPaintAsTheirCopiesDo) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const auto style = make_style();
  const auto ab = shape(job, U"ab"), cd = shape(job, U"cd"), e = shape(job, U"e");
  // A clip wide enough to cut nothing sends the run's segments through the
  // ellipsis cut, which paints them from copies; without a clip they are
  // painted where layout keeps them. Both ways must draw the same.
  const auto ellipsis = shape(job, U"\u2026");
  painter::prepare_fonts(job.g, job.f, {});
  // The views of a box are kept in a list that keeps its room from box to
  // box: a box with fewer segments after one with more must not read the
  // longer box's leftovers.
  for (std::size_t extra : {0u, 1u, 7u, 8u, 12u, 3u, 1u}) {
    pack::charsbox c = chars_at(ab, 10);
    pack::charsbox_segment_list more;
    for (std::size_t k = 1; k <= extra; ++k) {
      pack::charsbox_content seg;
      seg.content_x = 10 + 20.0 * static_cast<double>(k);
      seg.content_cs = pack::grapheme_array{k % 2 ? cd : e};
      more.push_back(std::move(seg));
    }
    c.charsbox_extra = pack::charsbox_segments(std::move(more));
    write_info in_place;
    write_info copied;
    copied.clips = {{-1000, 1000}};
    drawings a, b;
    write_charsbox(in_place, *style, &ellipsis, c, a);
    write_charsbox(copied, *style, &ellipsis, c, b);
    ASSERT_EQ(a.size(), 1u) << extra;
    ASSERT_EQ(b.size(), 1u) << extra;
    const std::string want = paint_test::write_form(b[0]);
    EXPECT_EQ(paint_test::write_form(a[0]), want) << extra;
    EXPECT_EQ(count_of(want, "(e"), extra / 2) << want;
  }
}

// A line's runs of characters open with what their style gives them: its
// colour as painted under the document's colour options and conversion,
// and its letter spacing, at its font size. Lines painted one after another
// in styles that differ in one thing each, or in nothing, or go back to an
// earlier one (kept or given up since), each open with their own.
TEST(PagePainting, RunsOpenWithTheirStylesSettings) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const auto ab = shape(job, U"ab");
  painter::prepare_fonts(job.g, job.f, {});
  using conversion_prop = css::color_props::zelvar_pdf_color_conversion;
  const auto automatic = conversion_prop::auto_, none = conversion_prop::none;
  const auto true_black = metadata::color_options::use_true_black, rich = metadata::color_options::use_rich_black;
  const color_conversion::color_conversion unconverted = color_conversion::color_conversion_none{},
                                           converted = color_conversion::color_conversion_full{};
  const css::color::color red = rgb(1, 0, 0), black = rgb(0, 0, 0), minus_zero = rgb(-0.0, 0, 0),
                          half_red{css::color::computed::rgba{1, 0, 0, 0.5}},
                          most_red{css::color::computed::rgba{1, 0, 0, 0.8}}, blue = rgb(0, 0, 1),
                          navy = rgb(0, 0, 0.5), teal = rgb(0, 0.5, 0.5),
                          ink{css::color::computed::cmyk{0, 0, 0, 1}};
  const struct {
    css::color::color colour;
    double size, spacing;
    conversion_prop own;
    metadata::color_options opts;
    const color_conversion::color_conversion& document;
  } lines[] = {
      {black, 10, 0, automatic, true_black, unconverted}, {black, 10, 0, automatic, true_black, unconverted},
      {black, 10, 0, automatic, rich, unconverted},       {black, 10, 0, automatic, true_black, unconverted},
      {minus_zero, 10, 0, automatic, rich, unconverted},  {black, 10, 0, automatic, rich, unconverted},
      {black, 12, 0, automatic, rich, unconverted},       {black, 12, 0.5, automatic, rich, unconverted},
      {black, 12, 0.5, automatic, rich, converted},       {black, 12, 0.5, none, rich, converted},
      {red, 12, 0.5, none, rich, converted},              {half_red, 12, 0.5, none, rich, converted},
      {most_red, 12, 0.5, none, rich, converted},         {ink, 12, 0.5, none, rich, converted},
      {ink, 12, 0.5, none, rich, converted},              {red, 12, 0.5, none, rich, converted},
      {black, 10, 0, automatic, true_black, unconverted}, {blue, 10, 0, automatic, true_black, unconverted},
      {navy, 10, 0, automatic, true_black, unconverted},  {teal, 10, 0, automatic, true_black, unconverted},
      // Body text and links in turn, among more kinds than are kept at once.
      {red, 10, 0, automatic, true_black, unconverted},   {black, 10, 0, automatic, true_black, unconverted},
      {teal, 10, 0, automatic, true_black, unconverted},  {blue, 10, 0, automatic, true_black, unconverted},
      {black, 10, 0, automatic, true_black, unconverted}, {blue, 10, 0, automatic, true_black, unconverted},
  };
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    const auto& l = lines[i];
    auto s = *css::style::initial_style();
    auto inherited = *s.misc_inh_props;
    inherited.mi_color = l.colour;
    inherited.mi_letter_spacing = cb::letter_spacing_length{l.spacing};
    inherited.mi_zelvar_pdf_color_conversion = l.own;
    s.misc_inh_props = css::style::group<css::style::misc_inh_props>(
        std::make_shared<const css::style::misc_inh_props>(inherited));
    s.font_size.value = l.size;
    write_info ctx;
    ctx.info0.color_opts = l.opts;
    ctx.info0.color_conversion = l.document;
    drawings out;
    write_charsbox(ctx, s, nullptr, chars_at(ab, 10), out);
    ASSERT_EQ(out.size(), 1u) << i;
    const auto* text = out[0].get_if<gir::text_object>();
    ASSERT_TRUE(text) << i;
    const auto fill = paint_color::css_to_pdf_color(l.opts, l.colour);
    ASSERT_TRUE(fill) << i;
    gir::text_object_ops expected;
    paint_color::append_fill_color_ops(fill->color, paint_color::conversion_flag(l.document, s), fill->overprint,
                                       fill->opacity, expected);
    expected.emplace_back(gir::text_state{gir::set_text_render_mode{pdf::content::text_render_mode::fill}});
    expected.emplace_back(gir::text_state{gir::set_character_spacing{l.spacing}});
    const auto all = gir::flattened(*text).ops;
    ASSERT_GT(all.size(), expected.size()) << i;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin())) << i;
    // Drawings compare -0 equal to 0; the written text tells them apart.
    const std::string written = paint_test::write_form(out[0]);
    char tf[32];
    std::snprintf(tf, sizeof tf, " %.4f Tf", l.size);
    EXPECT_NE(written.find(tf), std::string::npos) << i << written;
    const bool negative = std::holds_alternative<css::color::computed::rgb>(l.colour.v) &&
                          std::signbit(std::get<css::color::computed::rgb>(l.colour.v).red);
    EXPECT_EQ(written.find("-0.0000") != std::string::npos, negative) << i << written;
  }
}

TEST(PagePainting, DecorationsAcrossSpans) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  // The underline runs under each stretch as it is met: before "ab", under
  // the span (after its background), before "ef".
  const std::string visible = underlined_line(job, {});
  std::vector<std::size_t> order;
  for (const char* what : {"10.0000 98.0000 m\n30.0000 98.0000 l\nS\n", "(ab) Tj", "30.0000 96.0000 20.0000 14.0000 re",
                           "30.0000 98.0000 m\n50.0000 98.0000 l\nS\n", "(cd) Tj",
                           "50.0000 98.0000 m\n70.0000 98.0000 l\nS\n", "(ef) Tj"})
    order.push_back(visible.find(what));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.back() != std::string::npos) << visible;
  // A line-through goes over the words, so it follows them, and still comes
  // before the next span's background.
  const std::string through = underlined_line(job, {}, false, {}, true);
  order.clear();
  for (const char* what : {"10.0000 98.0000 m\n30.0000 98.0000 l\nS\n", "(ab) Tj",
                           "10.0000 100.0000 m\n30.0000 100.0000 l\nS\n", "30.0000 96.0000 20.0000 14.0000 re"})
    order.push_back(through.find(what));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.back() != std::string::npos) << through;
  // A hidden span draws neither its background nor its text, and the line
  // skips it; the text around it is underlined.
  const std::string hidden = underlined_line(job, [](auto& s, auto&) {
    auto mi = *s.misc_inh_props;
    mi.mi_visibility = cb::visibility::hidden;
    s.misc_inh_props = css::style::group<css::style::misc_inh_props>(std::make_shared<const css::style::misc_inh_props>(mi));
  });
  EXPECT_EQ(hidden.find(" re\n"), std::string::npos) << hidden;
  EXPECT_EQ(hidden.find("(cd)"), std::string::npos) << hidden;
  EXPECT_EQ(hidden.find("30.0000 98.0000 m\n50.0000"), std::string::npos) << hidden;
  EXPECT_EQ(count_of(hidden, " l\nS\n"), 2u) << hidden;
}

// A line holding nothing but runs and plain spans (spans of runs that
// begin no context) gets no node of its own and is painted straight from
// its paragraph (paint_plain_line), as a plain span is from its line
// (paint_plain_span); a line or span holding anything more is a node,
// painted by paint_inline_node. Each case paints its paragraphs once with
// plain lines and spans, and once with an empty span of its own context
// closing every line and span, which paints nothing yet gives each its
// node: the pages must be written alike.
TEST(PagePainting, PlainLinesPaintAsLinesWithNodesDo) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const auto ab = shape(job, U"ab"), cd = shape(job, U"cd");
  painter::prepare_fonts(job.g, job.f, {});
  const paint_test::style_edit underlined = [](auto&, auto& m) { m.mu_text_decoration_line.underline = true; };
  const paint_test::style_edit floated = [](auto& s, auto&) { s.float_placement = cb::float_placement_left{}; };
  const paint_test::style_edit relative_auto = [](auto& s, auto&) { s.position = cb::position_relative{}; };
  const paint_test::style_edit raised = [](auto& s, auto& m) {
    s.position = cb::position_relative{};
    m.mu_z_index = cb::z_index_number{1};
  };
  const paint_test::style_edit own_context = [](auto& s, auto& m) {
    s.position = cb::position_relative{};
    m.mu_z_index = cb::z_index_number{0};
  };
  const auto transparent = css::color::color{css::color::computed::transparent{}};
  const paint_test::style_edit half_opaque = [](auto&, auto& m) { m.mu_opacity = {0.5}; };
  // An empty span at x, of its own context, that paints nothing.
  auto marker = [&](double x, double base) {
    pack::nested_spanbox empty;
    empty.spanbox_x = x;
    empty.spanbox_y = base + 10;
    empty.spanbox_base = base;
    empty.spanbox_content = pack::spanboxes(pack::spanbox_list{});
    empty.spanbox_style = make_style(half_opaque);
    empty.spanbox_used_style = used(transparent);
    return empty;
  };
  // Two lines of 20-wide runs at y (baselines y - 10 and y - 30), the
  // second followed, after a gap, by a span over a run (in `span_edit`,
  // with a green background); with `marked`, the lines and the span end in
  // a marker where their content ends.
  auto para_at = [&](double y, bool marked, const paint_test::style_edit& edit,
                     const paint_test::style_edit& span_edit = {}) {
    auto f = std::make_shared<font_metrics::font_metrics_scaled>();
    f->underline_thick = 1;
    f->underline_pos = -2;
    std::vector<pack::parabox> lines;
    for (const auto* text : {&ab, &cd}) {
      const double base = y - 10 - 20 * static_cast<double>(lines.size());
      pack::charsbox run = chars_at(*text, 10);
      run.charsbox_y = base;
      pack::spanbox_list items{run};
      double end = 30;
      if (text == &cd) {
        pack::charsbox inner = chars_at(ab, 40);
        inner.charsbox_y = base;
        pack::spanbox_list content{inner};
        if (marked) content.push_back(marker(60, base));
        pack::nested_spanbox span = span_at(40, std::move(content), span_edit);
        span.spanbox_y = base + 10;
        span.spanbox_base = base;
        items.push_back(span);
        end = 60;
      }
      if (marked) items.push_back(marker(end, base));
      pack::linebox line;
      line.linebox_x = 10;
      line.linebox_w = 200;
      line.linebox_base = base;
      line.linebox_font_metrics = pack::held<font_metrics::font_metrics_scaled>(f);
      line.linebox_content = pack::spanboxes(std::move(items));
      lines.emplace_back(std::move(line));
    }
    pack::box para = page_box(0, y, 300, 40, make_style(edit));
    para.box_content = alt::para{pack::paraboxes(std::move(lines))};
    return para;
  };
  auto block_of = [&](pack::box inner, const paint_test::style_edit& edit) {
    pack::box b = page_box(0, inner.box_y, 300, 40, make_style(edit));
    b.box_content = alt::boxes{pack::boxes(std::vector<pack::box>{std::move(inner)})};
    return b;
  };
  struct page_case {
    const char* what;
    std::function<pack::box(bool)> top;
  };
  const page_case cases[] = {
      {"a paragraph", [&](bool m) { return para_at(150, m, {}); }},
      {"an underlined paragraph", [&](bool m) { return para_at(150, m, underlined); }},
      {"an underlined span", [&](bool m) { return para_at(150, m, {}, underlined); }},
      {"a floated paragraph", [&](bool m) { return block_of(para_at(150, m, floated), {}); }},
      {"inside a relative box with z-index auto", [&](bool m) { return block_of(para_at(150, m, {}), relative_auto); }},
      {"inside a raised box inside a float",
       [&](bool m) { return block_of(block_of(block_of(para_at(150, m, {}), raised), floated), {}); }},
      {"with a positioned box after its lines",
       [&](bool m) { return with_abs(para_at(150, m, {}), block_of(para_at(100, m, {}), raised)); }},
      // The raised box's layer walks into the positioned box with z-index
      // auto, whose lines are not of that layer.
      {"with a positioned box holding a raised one, in a context of its own",
       [&](bool m) {
         return with_abs(para_at(150, m, own_context),
                         with_abs(para_at(100, m, relative_auto), block_of(para_at(50, m, {}), raised)));
       }},
      {"as an atomic inline of a line",
       [&](bool m) {
         pack::linebox outer;
         outer.linebox_x = 0;
         outer.linebox_w = 300;
         outer.linebox_base = 120;
         outer.linebox_content =
             pack::spanboxes(pack::spanbox_list{pack::charsbox{}, para_at(150, m, underlined)});
         pack::box host = page_box(0, 160, 300, 60, make_style(underlined));
         host.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{outer})};
         return host;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto painted = [&](bool marked) {
      pack::packed_page page = pack::plain_page(300, 200);
      page.body_box.body_content = pack::boxes(std::vector<pack::box>{c.top(marked)});
      resource_tables tables;
      return paint_test::stream().page(paint_page(write_info0{}, page, false, false, tables));
    };
    const std::string plain = painted(false);
    EXPECT_NE(plain.find("(ab) Tj"), std::string::npos) << plain;
    EXPECT_NE(plain.find("(cd) Tj"), std::string::npos) << plain;
    EXPECT_EQ(plain, painted(true));
  }
}

TEST(PagePainting, TaggedRunsGetTheirSpacesBack) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const auto space = shape(job, U" ");
  const pack::charsbox_lrspace both = pack::charsbox_lrspace_alt::lrspace{{space}, {space}};
  // The run is marked content of its paragraph and shows both spaces, its
  // start moved left by one space (3.8145 pt at 12 pt); the decorations
  // and the untagged runs are artifacts.
  const std::string tagged = underlined_line(job, {}, true, both);
  EXPECT_NE(tagged.find("EMC\n/P <</MCID 0>> BDC\nBT\n"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("6.1855 100.0000 Td\n/F1 12.0000 Tf\n( ab ) Tj\n"), std::string::npos) << tagged;
  EXPECT_EQ(count_of(tagged, "/Artifact <</Type /Layout>> BDC"), 3u) << tagged;
  // Untagged, the spaces stay off.
  const std::string plain = underlined_line(job, {}, false, both);
  EXPECT_NE(plain.find("10.0000 100.0000 Td\n/F1 12.0000 Tf\n(ab) Tj\n"), std::string::npos) << plain;
}

TEST(PagePainting, HundredThousandNestedSpans) {
  // Only the innermost span paints (a background); every level wraps it.
  constexpr int depth = 100000;
  pack::nested_spanbox inner = span_at(30, {}, {});
  const auto plain = make_style();
  const auto none = used(css::color::color{css::color::computed::transparent{}});
  for (int i = 1; i < depth; ++i) {
    pack::nested_spanbox outer;
    outer.spanbox_x = 30;
    outer.spanbox_y = 110;
    outer.spanbox_w = 20;
    outer.spanbox_h = 14;
    outer.spanbox_style = plain;
    outer.spanbox_used_style = none;
    outer.spanbox_content = pack::spanboxes(pack::spanbox_list{std::move(inner)});
    inner = std::move(outer);
  }
  pack::linebox line;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{std::move(inner)});
  pack::box para;
  para.box_style = plain;
  para.box_used_style = none;
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{std::move(line)})};
  pack::packed_page page = pack::plain_page(300, 200);
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{std::move(para)});
  EXPECT_EQ(paint_written(page, false), "0.0000 1.0000 0.0000 rg\n/GS1 gs\n/GS2 gs\n/GS3 gs\n30.0000 96.0000 20.0000 14.0000 re\nf*\n");
}


// ---- Filters and text shadows ----

css::style::style_ptr inh_style(const std::function<void(css::style::misc_inh_props&)>& edit,
                                const paint_test::style_edit& more = {}) {
  return make_style([&](auto& s, auto& m) {
    auto mi = *s.misc_inh_props;
    edit(mi);
    s.misc_inh_props =
        css::style::group<css::style::misc_inh_props>(std::make_shared<const css::style::misc_inh_props>(mi));
    if (more) more(s, m);
  });
}

css::box::text_shadow0 text_shadow(double x, double y, double blur, const css::color::color& c) {
  return {{x}, {y}, {blur}, c};
}

paint_test::style_edit css_filter(std::vector<css::filter_props::filter_func> funcs) {
  return [funcs](auto&, auto& m) {
    m.mu_filter.clear();
    for (const auto& f : funcs) m.mu_filter.push_back(css::filter_props::filter0{f});
  };
}

const css::filter_props::drop_shadow black_drop_shadow{2, 2, 3, {0, 0, 0, 1}, false};

// A page whose top box holds one block (20, 180) 260 x 100 in `style`, with
// one line "ab" at baseline 150, tagged as a paragraph's when asked.
pack::packed_page styled_text_page(test::font_job& job, const css::style::style_ptr& style,
                                   const pdf::content_item::content_item& item = {}) {
  pack::packed_page page = text_page(shape(job, U"ab"), style, item);
  const pack::box block = page.body_box.body_content->front();
  pack::box top = page_box(0, 200, 300, 200);
  top.box_content = alt::boxes{pack::boxes(std::vector<pack::box>{block})};
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{top});
  return page;
}

int count_nodes(const gir::graphics_object& tree, const std::function<bool(const gir::graphics_object&)>& which) {
  int n = 0;
  drawing_walk::walk(tree, [&](const gir::graphics_object& g) {
    if (which(g)) ++n;
    return drawing_walk::step::go_on;
  });
  return n;
}

// Marked content that claims a content item.
bool claims_content_item(const gir::graphics_object& g) {
  const auto* a = g.get_if<gir::annotated>();
  const auto* mc = a ? std::get_if<gir::marked_content>(&a->annotation) : nullptr;
  return mc && !mc->item.is_null();
}

struct shadow_case {
  const char* what;
  css::style::style_ptr style;
  int filters;  // filter nodes in the drawing
};

std::vector<shadow_case> shadow_cases() {
  const auto red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  return {
      {"sharp and blurred text shadows",
       inh_style([&](auto& mi) { mi.mi_text_shadow = {text_shadow(2, 3, 0, red), text_shadow(1, 1, 4, blue)}; }), 1},
      {"a drop-shadow filter", make_style(css_filter({black_drop_shadow})), 1},
      {"a blur filter", make_style(css_filter({css::filter_props::blur{2}})), 1},
      {"a drop-shadow filter over text with a shadow",
       inh_style([&](auto& mi) { mi.mi_text_shadow = {text_shadow(1, 1, 0, red)}; }, css_filter({black_drop_shadow})),
       1},
      // Its group, like a drop shadow's, is written once the page's content
      // stream is ended.
      {"opacity", make_style([](auto&, auto& m) { m.mu_opacity = {0.5}; }), 0},
  };
}

TEST(FilteredPages, TextIsMarkedOnceAndReadOnce) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const bool tools = test::have("qpdf") && test::have("pdftotext");
  for (const auto& c : shadow_cases()) {
    SCOPED_TRACE(c.what);
    test::font_job job(true);
    const auto plain = styled_text_page(job, c.style);
    // Tagged: the copies a shadow or a filter's shadow layer repeat never
    // claim the run's content item, so it is marked exactly once.
    {
      auto item = pdf::content_item::new_content_item(true);
      pdf::content_item::reference_content_item(item, 1, pdf::marked_content_tag_from_parent{"P"});
      const auto tagged = styled_text_page(job, c.style, item);
      painter::prepare_fonts(job.g, job.f, {});
      resource_tables tables;
      const auto tree = paint_page(write_info0{}, tagged, true, true, tables);
      EXPECT_EQ(count_nodes(tree, claims_content_item), 1);
      EXPECT_EQ(count_nodes(tree, [](const auto& g) { return g.template is<gir::filter>(); }), c.filters);
    }
    if (!tools) continue;
    // Written, the file is sound, and the text reads once: a shadow layer
    // that cannot be rasterised draws nothing.
    const written w = write_document(job, {plain});
    ASSERT_TRUE(w.ok) << job.err->text();
    test::scratch_dir dir;
    const std::string file = checked_file(dir, "shadow.pdf", w.pdf);
    EXPECT_EQ(test::run({"pdftotext", "-enc", "UTF-8", file, "-"}, file).out, "ab\n\n\f");
    // The rasteriser is not built: said once for a document with filters.
    EXPECT_EQ(count_of(job.err->text(), "error during rasterisation: raster output is not built yet"),
              c.filters > 0 ? 1u : 0u)
        << job.err->text();
  }
  if (!tools) GTEST_SKIP() << "qpdf or pdftotext (poppler-utils) is not installed";
}

TEST(FilteredPages, ShadowsOfAClippedSpanStayOutsideItsClip) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const std::string line = underlined_line(job, [](auto& s, auto& m) {
    m.mu_overflow = cb::overflow::hidden;
    auto mi = *s.misc_inh_props;
    mi.mi_text_shadow = {text_shadow(2, 3, 0, rgb(1, 0, 0))};
    s.misc_inh_props = css::style::group<css::style::misc_inh_props>(std::make_shared<const css::style::misc_inh_props>(mi));
  });
  // The shadow of "cd", moved by (2, -3) in red and standing for no text,
  // closes before the span's clip; "cd" itself is drawn inside the clip.
  EXPECT_NE(line.find("/Span <</ActualText ()>> BDC\nq\n1.0000 0.0000 0.0000 1.0000 2.0000 -3.0000 cm\n"
                      "1.0000 0.0000 0.0000 rg\n1.0000 0.0000 0.0000 RG\nBT\n30.0000 100.0000 Td\n(cd) Tj\nET\nQ\n"
                      "EMC\nq\n30.0000 96.0000 20.0000 14.0000 re\nW*\nn\nBT\n0 g\n30.0000 100.0000 Td\n(cd) Tj\n"),
            std::string::npos)
      << line;
  EXPECT_EQ(count_of(line, "(cd) Tj"), 2u) << line;
}

// ---- Atomic inlines and opacity spans inside a float or a relative box ----

// A host block (its background 0.2 0.4 0.6 at (0, 150) 300 x 100) whose one
// line holds "ab" at x 10 and, at x 30, "cd" inside an inline-block or a
// span with opacity. The host's style is made by `host`.
std::string host_line(test::font_job& job, const paint_test::style_edit& host, bool inline_block) {
  pack::linebox inner_line;
  inner_line.linebox_x = 30;
  inner_line.linebox_w = 20;
  inner_line.linebox_base = 100;
  inner_line.linebox_content = pack::spanboxes(pack::spanbox_list{chars_at(shape(job, U"cd"), 30)});
  pack::spanbox item;
  if (inline_block) {
    pack::box ib = page_box(30, 110, 20, 14);
    ib.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{inner_line})};
    item = ib;
  } else {
    item = span_at(30, {chars_at(shape(job, U"cd"), 30)}, [](auto&, auto& m) { m.mu_opacity = {0.5}; });
  }
  pack::linebox line;
  line.linebox_x = 10;
  line.linebox_w = 200;
  line.linebox_base = 100;
  line.linebox_content = pack::spanboxes(pack::spanbox_list{chars_at(shape(job, U"ab"), 10), item});
  pack::box para = page_box(0, 150, 300, 100, make_style(host), rgb(0.2, 0.4, 0.6));
  para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
  // A top box of the page is a context of its own: the host sits inside one.
  pack::box top = para;
  top.box_style = make_style();
  top.box_used_style = used(css::color::color{css::color::computed::transparent{}});
  top.box_content = alt::boxes{pack::boxes(std::vector<pack::box>{para})};
  pack::packed_page page = pack::plain_page(300, 200);
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{top});
  painter::prepare_fonts(job.g, job.f, {});
  resource_tables tables;
  // Written without transparency, an opacity group's content stays in the
  // page's stream, where its order can be read.
  return paint_test::stream(true).page(paint_page(write_info0{}, page, false, false, tables));
}

TEST(PagePainting, AtomicInlinesAndOpacitySpansPaintOnceInTheirHostsLine) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const paint_test::style_edit in_flow = [](auto&, auto&) {};
  const paint_test::style_edit floated = [](auto& s, auto&) { s.float_placement = cb::float_placement_left{}; };
  const paint_test::style_edit relative = [](auto& s, auto&) { s.position = cb::position_relative{}; };
  const struct {
    const char* host;
    const paint_test::style_edit& edit;
  } hosts[] = {{"in flow", in_flow}, {"float", floated}, {"relative, z-index auto", relative}};
  for (const auto& h : hosts)
    for (bool inline_block : {true, false}) {
      SCOPED_TRACE(std::string(h.host) + (inline_block ? ", inline-block" : ", opacity span"));
      const std::string page = host_line(job, h.edit, inline_block);
      // Once: painted neither lost nor in two layers; after the host's
      // background and the line's words before it.
      EXPECT_EQ(count_of(page, "(cd) Tj"), 1u) << page;
      EXPECT_EQ(count_of(page, "(ab) Tj"), 1u) << page;
      const auto bg = page.find("0.2000 0.4000 0.6000 rg"), ab = page.find("(ab) Tj"), cd = page.find("(cd) Tj");
      ASSERT_NE(bg, std::string::npos) << page;
      EXPECT_LT(bg, ab) << page;
      EXPECT_LT(ab, cd) << page;
    }
}

// A span's words take the quick way out only when there is neither a shadow
// nor a clip to put around them: each other mix must still clip and shadow.
TEST(FilteredPages, ASpansClipAndShadowsEachApplyAlone) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const auto ab = shape(job, U"ab");
  painter::prepare_fonts(job.g, job.f, {});
  const std::string clip_at = "q\n30.0000 96.0000 20.0000 14.0000 re\nW*\nn\n";
  for (const bool shadow : {false, true})
    for (const bool clip : {false, true}) {
      SCOPED_TRACE(std::string(shadow ? "shadow" : "no shadow") + (clip ? ", clip" : ", no clip"));
      // One line holding only a green span over "ab".
      pack::linebox line;
      line.linebox_x = 10;
      line.linebox_w = 200;
      line.linebox_base = 100;
      line.linebox_content = pack::spanboxes(pack::spanbox_list{
          span_at(30, {chars_at(ab, 30)}, [&](auto& s, auto& m) {
            if (clip) m.mu_overflow = cb::overflow::hidden;
            if (!shadow) return;
            auto mi = *s.misc_inh_props;
            mi.mi_text_shadow = {text_shadow(2, 3, 0, rgb(1, 0, 0))};
            s.misc_inh_props =
                css::style::group<css::style::misc_inh_props>(std::make_shared<const css::style::misc_inh_props>(mi));
          })});
      pack::box para = page_box(0, 150, 300, 100);
      para.box_content = alt::para{pack::paraboxes(std::vector<pack::parabox>{line})};
      pack::packed_page page = pack::plain_page(300, 200);
      page.body_box.body_content = pack::boxes(std::vector<pack::box>{para});
      resource_tables tables;
      const std::string s = paint_test::stream().page(paint_page(write_info0{}, page, false, false, tables));

      // The span's background is drawn before any of its words.
      const auto fill = s.find("30.0000 96.0000 20.0000 14.0000 re\nf*\n");
      const auto first_word = s.find("(ab) Tj"), last_word = s.rfind("(ab) Tj");
      ASSERT_NE(fill, std::string::npos) << s;
      ASSERT_NE(first_word, std::string::npos) << s;
      EXPECT_LT(fill, first_word) << s;
      // A shadow adds one copy that stands for no text, drawn outside the clip.
      EXPECT_EQ(count_of(s, "(ab) Tj"), shadow ? 2u : 1u) << s;
      EXPECT_EQ(count_of(s, "/Span <</ActualText ()>> BDC"), shadow ? 1u : 0u) << s;
      // The words themselves sit in exactly one clip, opened before them.
      EXPECT_EQ(count_of(s, "W*"), clip ? 1u : 0u) << s;
      if (clip) {
        const auto at = s.find(clip_at);
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_LT(at, last_word) << s;
        // A shadow's copy stays outside: it is the only word before the clip.
        EXPECT_EQ(at < first_word, !shadow) << s;
      }
    }
}

}  // namespace
}  // namespace zelvar::writepdf::page_content
