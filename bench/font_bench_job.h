#pragma once
// The job the font-using benches share: a quiet log, a loader over the build
// tree's installation prefix, and the job's fonts over the pinned installed
// fonts and the default sheet. Throws when the pinned fonts are missing.
#include <stdexcept>
#include <string>

#include "css/props/fonts.h"
#include "fonts/font_context.h"
#include "fonts/job_fonts.h"
#include "pinned_fonts.h"

namespace zelvar::bench {

struct font_job {
  log::log g = log::new_log({}, log::verbosity{}, nullptr, log::no_stderr_log{});
  resource::loader::loader loader;
  fonts::fonts f;

  font_job() {
    if (auto missing = test::pin_fonts()) throw std::runtime_error("pinned fonts not installed: " + *missing);
    namespace ld = resource::loader;
    auto options = ld::default_loader_options("zelvar-bench", ld::use_network::dont_use_network,
                                              ld::local_files::use_local_files{});
    loader = *ld::new_loader(g, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
    auto made = fonts::setup_job_fonts(g, loader, true);
    if (!made) throw std::runtime_error(made.message());
    f = *made;
  }
  ~font_job() {
    fonts::free_fonts(f);
    resource::loader::free(loader);
  }
  font_job(const font_job&) = delete;
  font_job& operator=(const font_job&) = delete;
  fonts::font_req_ref request(const css::fonts::font_props& props = {}) {
    return fonts::font_request::get_font_req(f, props, {});
  }
};

}  // namespace zelvar::bench
