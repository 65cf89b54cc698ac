/*
 * Builds the log, loader and font state that a font test runs on, then offers glyph lookups over
 * them and searches through what was logged. Construction is a chain: the log writes into a
 * captured stream, the loader is made with that log, and the fonts are made with both. A loader or
 * font setup that fails surfaces as a std::runtime_error carrying the library's own message.
 * Requests and glyph lookups share one font state, so a request built here can be mapped on the
 * same job.
 */
#include "font_job.h"

#include <algorithm>
#include <stdexcept>

#include "fonts/glyph_mapping.h"
#include "fonts/job_fonts.h"

namespace zelvar::test {

namespace cf = css::fonts;

resource::locator::locator file_locator(const std::string& path) {
  return resource::locator::parse_url_or_path(path, resource::locator::path_or_url::path_or_url, std::nullopt,
                                              resource::locator::locator_origin::command_line_origin);
}

cf::font_src url(const std::string& path) { return cf::src::url{file_locator(path)}; }

cf::font_face rule(const std::string& family, std::vector<cf::font_src> src, std::int64_t weight,
                   cf::font_style style) {
  cf::font_face r;
  r.family = family;
  r.src = std::move(src);
  r.weight.value = weight;
  r.style = style;
  return r;
}

namespace {

resource::loader::loader make_loader(const log::log& g) {
  namespace ld = resource::loader;
  auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                            ld::local_files::use_local_files{});
  // The data folder stands for the installation prefix: its "style/" holds fonts.css.
  auto made = ld::new_loader(g, options, {ZELVAR_DATA_DIR}, {ZELVAR_DATA_DIR}, {});
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

// The way without the default sheet: new_fonts is called directly, so the flag has to be turned
// into a system font value here, while set_up hands it on as it is. A failed listing throws before
// any font state exists.
fonts::fonts make_fonts(const log::log& g, const resource::loader::loader& loader, bool with_system) {
  fonts::system_fonts s = fonts::dont_use_system_fonts{};
  if (with_system) {
    auto list = font_system::new_font_system(g);
    if (!list) throw std::runtime_error(list.message());
    s = fonts::use_system_fonts{*list};
  }
  auto made = fonts::new_fonts(g, loader, std::move(s));
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

fonts::fonts set_up(const log::log& g, const resource::loader::loader& loader, bool with_system) {
  auto made = fonts::setup_job_fonts(g, loader, with_system);
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

}  // namespace

// The initialisers depend on the declaration order err, g, loader, f in the class. err has its
// stream from its default initialiser by the time g takes it, and f needs both g and loader;
// moving a member would read one that is not yet built.
font_job::font_job(bool system_fonts, bool default_sheet, log::verbosity_base v)
    : g(log::new_log(log::fail_opts{.fail_missing_glyphs = true}, log::verbosity{v, {}}, nullptr,
                     log::console_log::console_log{"zelvar", log::lock::new_lock(), err})),
      loader(make_loader(g)),
      f(default_sheet ? set_up(g, loader, system_fonts) : make_fonts(g, loader, system_fonts)) {}

// Frees in reverse order of construction, the fonts before the loader they were made with. Copying
// is deleted in the class, so two jobs cannot free the same pair.
font_job::~font_job() {
  fonts::free_fonts(f);
  resource::loader::free(loader);
}

// Counts lines, not occurrences: a line that holds the text twice adds one, and an empty text
// matches any line.
int font_job::count(const std::string& text) const {
  auto l = err->lines();
  return static_cast<int>(
      std::count_if(l.begin(), l.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}

bool font_job::logged(const std::string& text) const { return count(text) > 0; }

fonts::raw_glyph font_job::map(const fonts::font_req& req, std::uint32_t c) {
  return fonts::glyph_mapping::cached_raw_glyph(log::internal{}, f, req, c);
}

// Properties other than family, weight and style keep the defaults of font_props.
fonts::font_req_ref font_job::request(std::vector<std::string> families, std::int64_t weight, cf::font_style style) {
  cf::font_props p;
  p.family = std::move(families);
  p.weight.value = weight;
  p.style = style;
  return fonts::font_request::get_font_req(f, p, std::nullopt);
}

}  // namespace zelvar::test
