/*
 * Maps characters through whole font contexts, with installed fonts, with only the default sheet's
 * url sources, or with no faces at all, and checks which family answers and what is logged. Other
 * tests watch the lifetime of used fonts after their context goes away, and the set-up that loads
 * the default sheet before a document adds its own rules. Tests that need particular font files
 * are skipped when the pinned fonts are not installed.
 */
#include "fonts/font_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fonts/glyph_cp1252.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "fonts/job_fonts.h"
#include "css/media/media.h"
#include "font_job.h"
#include "support/pinned_fonts.h"
#include "support/raised.h"

namespace zelvar::fonts {
namespace {

using test::font_job;

// This reads the name inside the font file that served the glyph, whatever family the request
// asked for.
std::string family_of(const raw_glyph& r) { return r.font.font->data->info().family_name; }

TEST(FontMapping, DefaultRequestOverThePinnedFonts) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request();
  const std::pair<char32_t, const char*> cases[] = {
      {U'A', "DejaVu Serif"},          {U'Ж', "DejaVu Serif"},          {U'א', "Noto Serif Hebrew"},
      {U'ا', "Noto Naskh Arabic"},     {U'क', "Noto Serif Devanagari"}, {U'ก', "Noto Serif Thai"},
      {U'中', "Noto Serif CJK SC"},    {U'あ', "Noto Serif CJK SC"},    {0x1F600, "Noto Color Emoji"},
  };
  for (auto [c, family] : cases) {
    auto r = job.map(*req, c);
    EXPECT_EQ(family_of(r), family) << codepoint::to_u_plus(c);
    EXPECT_EQ(r.glyph.unicodes, std::u32string(1, c));
    // Glyph 0 is a font's missing-glyph shape, so any other index means the face really covers the
    // character.
    EXPECT_NE(r.glyph.glyph_index, 0);
  }
  EXPECT_FALSE(job.logged("warning")) << job.err->text();
  EXPECT_FALSE(job.g.log_fail_status->load());

  // A C1 control from a mislabelled text shows as its Windows-1252 meaning.
  auto dash = job.map(*req, 0x96);
  EXPECT_EQ(family_of(dash), "DejaVu Serif");
  EXPECT_EQ(dash.glyph.unicodes, std::u32string(1, 0x2013));
  EXPECT_TRUE(job.logged("no font for Latin-1 Supplement character U+0096, fallback to U+2013"));
  // A Windows-1252 substitution is logged but does not count as a failure. This has to be checked
  // before the U+E000 case below, which sets the flag.
  EXPECT_FALSE(job.g.log_fail_status->load());

  // A character no face has: the fallback family's U+2BD1 and a missing-glyph event.
  auto pua = job.map(*req, 0xE000);
  EXPECT_EQ(family_of(pua), "Noto Sans Symbols2");
  EXPECT_EQ(pua.glyph.unicodes, std::u32string(1, 0x2BD1));
  EXPECT_TRUE(job.logged("warning: no font for Private Use Area character U+E000, fallback to U+2BD1 \u2BD1"))
      << job.err->text();
  EXPECT_TRUE(job.g.log_fail_status->load());
}

TEST(FontMapping, NamedInstalledFamilyThenTheDefault) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(true);
  auto req = job.request({"Liberation Sans"});
  EXPECT_EQ(family_of(job.map(*req, 'A')), "Liberation Sans");
  // Liberation Sans has no Devanagari, so the search goes on to the default family for this
  // character alone.
  EXPECT_EQ(family_of(job.map(*req, U'क')), "Noto Serif Devanagari");
}

TEST(FontMapping, WithoutSystemFontsTheUrlSourcesServe) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(false);
  auto r = job.map(*job.request(), 'A');
  EXPECT_EQ(family_of(r), "DejaVu Serif");
  EXPECT_FALSE(job.logged("warning")) << job.err->text();
}

// With neither installed fonts nor default faces there is nothing to fall back to. The advice is
// logged as warnings, and then the job stops with an error instead of giving an empty glyph.
TEST(FontMapping, NoFacesAtAllStopsTheJob) {
  font_job job(false, false);
  auto req = job.request({"Body"});
  EXPECT_EQ(test_support::raised_by([&] { job.map(*req, 'A'); }), "Unable to find any available fonts.");
  EXPECT_TRUE(job.logged("warning: Ensure fonts are available on the system or load them via a @font-face rule."));
  EXPECT_TRUE(job.logged("warning: For more information see:"));
}

// A used font's glyph cache holds graphemes that point back at the font, so
// the context must break that loop when it is freed or dropped, or every
// used face leaks with its shaping tables.
TEST(FontContext, FreeingOrDroppingReleasesTheUsedFonts) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  // Shapes a run and keeps only weak pointers to the fonts it used, so watching them does not keep
  // them alive. A failed ASSERT in here leaves the lambda and not the whole test.
  auto shape_and_watch = [](const fonts& f, const font_req& req, std::vector<std::weak_ptr<const used_font>>& used) {
    auto runs = glyph_mapping::map_text(log::internal{}, f, req, false, U"Shaped text, \u05E9\u05DC\u05D5\u05DD");
    ASSERT_FALSE(runs.empty());
    for (const font_ref& r : used_fonts_in_order(f)) {
      // An empty cache would hold no reference back to the font, and the test would then pass
      // without ever building the loop it is about.
      EXPECT_GT(r.font->glyphs.bytes(), sizeof(r.font->glyphs)) << "the run fills the font's glyph cache";
      used.push_back(r.font);
    }
    ASSERT_FALSE(used.empty());
  };
  // Declared outside the block so that they can still be asked after both contexts are gone.
  std::vector<std::weak_ptr<const used_font>> freed, dropped;
  {
    font_job job(false);
    shape_and_watch(job.f, *job.request(), freed);
    // The second context borrows the job's log and loader. It is declared after the job and so
    // destroyed first, while both still exist.
    auto other = setup_job_fonts(job.g, job.loader, false);
    ASSERT_TRUE(other.ok()) << other.message();
    shape_and_watch(*other, *font_request::get_font_req(*other, {}, std::nullopt), dropped);
  }  // job.f is freed, *other only dropped
  for (const auto& w : freed) EXPECT_TRUE(w.expired()) << "a used font outlived its freed context";
  for (const auto& w : dropped) EXPECT_TRUE(w.expired()) << "a used font outlived its dropped context";
}

TEST(JobSetUp, DefaultFacesThenTheDocumentsRules) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(false);  // set up through setup_job_fonts over the data folder
  EXPECT_FALSE(font_request::family_records(job.f, "serif").empty()) << "fonts.css gives the generic families";

  // A document's sheet names DejaVu Sans as "Body" on top of the defaults.
  auto sheets = css::parser::new_env(css::media::default_media_params("print", false));
  css::parser::parse_sheet(css::parser::sheet_loader{job.g, job.loader}, css::origin::author, {},
                           test::file_locator("/doc.css"), log::filename{"doc.css"},
                           "@font-face { font-family: Body; src: url(" + test::dejavu_sans_file + ") }", sheets);
  add_document_font_faces(job.f, sheets);
  EXPECT_EQ(family_of(job.map(*job.request({"Body"}), 'A')), "DejaVu Sans");
  // Only the document's "Body" goes. The faces from the default sheet belong to the state the
  // reset returns to.
  font_request::reset_font_faces(job.f);
  EXPECT_TRUE(font_request::family_records(job.f, "body").empty());
  EXPECT_FALSE(font_request::family_records(job.f, "serif").empty());
}

// The data folder does not exist, so the default sheet cannot be read. Set-up still succeeds: the
// missing path is reported in the log and the context simply has no families.
TEST(JobSetUp, AMissingDefaultSheetLeavesNoFaces) {
  auto err = std::make_shared<test::capture_stream>();
  const log::log g = log::new_log({}, {}, nullptr, log::console_log::console_log{"zelvar", log::lock::new_lock(), err});
  namespace ld = resource::loader;
  auto loader = *ld::new_loader(g, ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                                              ld::local_files::use_local_files{}),
                                {"/nonexistent"}, {"/nonexistent"}, {});
  auto f = setup_job_fonts(g, loader, false);
  ASSERT_TRUE(f.ok()) << f.message();
  EXPECT_NE(err->text().find("/nonexistent/style/fonts.css"), std::string::npos) << err->text();
  EXPECT_TRUE(font_request::family_records(*f, "serif").empty());
  // There is no font_job here to clean up, so the test frees the context itself, and then the
  // loader that it was set up with.
  free_fonts(*f);
  ld::free(loader);
}

}  // namespace
}  // namespace zelvar::fonts
