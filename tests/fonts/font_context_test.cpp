#include "fonts/font_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "css/sheets/sheet.h"
#include "fonts/glyph_cp1252.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "log/capture.h"
#include "support/pinned_fonts.h"
#include "support/raised.h"

namespace zelvar::fonts {
namespace {

namespace cf = css::fonts;

const std::string dejavu_serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

resource::locator::locator file_locator(const std::string& path) {
  return resource::locator::parse_url_or_path(path, resource::locator::path_or_url::path_or_url, std::nullopt,
                                              resource::locator::locator_origin::command_line_origin);
}

// A job's font context over the pinned fonts, with its log kept.
struct font_job {
  std::shared_ptr<test::capture_stream> err = std::make_shared<test::capture_stream>();
  log::log g;
  resource::loader::loader loader;
  fonts f;

  explicit font_job(bool system_fonts, bool default_sheet = true,
                    log::verbosity_base v = log::verbosity_base::normal)
      : g(log::new_log(log::fail_opts{.fail_missing_glyphs = true}, log::verbosity{v, {}}, nullptr,
                       log::console_log::console_log{"zelvar", log::lock::new_lock(), err})),
        loader(make_loader(g)),
        f(make_fonts(system_fonts)) {
    if (default_sheet) {
      font_request::add_font_face_rules(f, default_rules());
      f = font_request::finish_font_faces(f);
    }
  }
  ~font_job() {
    free_fonts(f);
    resource::loader::free(loader);
  }

  static resource::loader::loader make_loader(const log::log& g) {
    namespace ld = resource::loader;
    auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                              ld::local_files::use_local_files{});
    auto made = ld::new_loader(g, options, {"/nonexistent"}, {"/nonexistent"}, {});
    if (!made) throw std::runtime_error(made.message());
    return *made;
  }
  fonts make_fonts(bool with_system) {
    system_fonts s = dont_use_system_fonts{};
    if (with_system) {
      auto list = font_system::new_font_system(g);
      if (!list) throw std::runtime_error(list.message());
      s = use_system_fonts{*list};
    }
    auto made = new_fonts(g, loader, std::move(s));
    if (!made) throw std::runtime_error(made.message());
    return *made;
  }

  std::vector<cf::font_face> default_rules() {
    std::string path = std::string(ZELVAR_DATA_DIR) + "/style/fonts.css";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    auto e = css::parser::new_env(css::media::default_media_params("print", false));
    css::parser::parse_sheet(css::parser::sheet_loader{g, loader}, css::origin::program, {}, file_locator(path),
                             log::filename{"fonts.css"}, text.str(), e);
    return e.fonts;
  }

  std::vector<std::string> lines() const { return err->lines(); }
  bool logged(const std::string& text) const {
    auto l = lines();
    return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  raw_glyph map(const font_req& req, std::uint32_t c) {
    return glyph_mapping::cached_raw_glyph(log::internal{}, f, req, c);
  }
  font_req_ref request(std::vector<std::string> families = {}, std::int64_t weight = 400,
                       cf::font_style style = cf::font_style::normal) {
    cf::font_props p;
    p.family = std::move(families);
    p.weight.value = weight;
    p.style = style;
    return font_request::get_font_req(f, p, std::nullopt);
  }
};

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
    EXPECT_NE(r.glyph.glyph_index, 0);
  }
  EXPECT_FALSE(job.logged("warning")) << job.err->text();
  EXPECT_FALSE(job.g.log_fail_status->load());

  // A C1 control from a mislabelled text shows as its Windows-1252 meaning.
  auto dash = job.map(*req, 0x96);
  EXPECT_EQ(family_of(dash), "DejaVu Serif");
  EXPECT_EQ(dash.glyph.unicodes, std::u32string(1, 0x2013));
  EXPECT_TRUE(job.logged("no font for Latin-1 Supplement character U+0096, fallback to U+2013"));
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
  EXPECT_EQ(family_of(job.map(*req, U'क')), "Noto Serif Devanagari");
}

TEST(FontMapping, WithoutSystemFontsTheUrlSourcesServe) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  font_job job(false);
  auto r = job.map(*job.request(), 'A');
  EXPECT_EQ(family_of(r), "DejaVu Serif");
  EXPECT_FALSE(job.logged("warning")) << job.err->text();
}

TEST(FontMapping, NoFacesAtAllStopsTheJob) {
  font_job job(false, false);
  auto req = job.request({"Body"});
  EXPECT_EQ(test_support::raised_by([&] { job.map(*req, 'A'); }), "Unable to find any available fonts.");
  EXPECT_TRUE(job.logged("warning: Ensure fonts are available on the system or load them via a @font-face rule."));
  EXPECT_TRUE(job.logged("warning: For more information see:"));
}

}  // namespace
}  // namespace zelvar::fonts
