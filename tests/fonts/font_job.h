#pragma once
// A job's font context for the font tests: its own kept log (missing-glyph
// failures enabled), a loader for local files, and optionally the installed
// fonts and the default sheet's rules.
#include <memory>
#include <string>
#include <vector>

#include "css/props/fonts.h"
#include "fonts/font_context.h"
#include "log/capture.h"

namespace zelvar::test {

inline const std::string dejavu_serif_file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string dejavu_sans_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

resource::locator::locator file_locator(const std::string& path);
// A rule for `family` with the given sources; url sources are file paths.
css::fonts::font_face rule(const std::string& family, std::vector<css::fonts::font_src> src,
                           std::int64_t weight = 400, css::fonts::font_style style = css::fonts::font_style::normal);
css::fonts::font_src url(const std::string& path);

struct font_job {
  std::shared_ptr<capture_stream> err = std::make_shared<capture_stream>();
  log::log g;
  resource::loader::loader loader;
  fonts::fonts f;

  explicit font_job(bool system_fonts, bool default_sheet = true,
                    log::verbosity_base v = log::verbosity_base::normal);
  ~font_job();
  font_job(const font_job&) = delete;
  font_job& operator=(const font_job&) = delete;

  bool logged(const std::string& text) const;
  int count(const std::string& text) const;
  fonts::raw_glyph map(const fonts::font_req& req, std::uint32_t c);
  fonts::font_req_ref request(std::vector<std::string> families = {}, std::int64_t weight = 400,
                              css::fonts::font_style style = css::fonts::font_style::normal);
};

}  // namespace zelvar::test
