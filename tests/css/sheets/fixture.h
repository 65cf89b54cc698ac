#pragma once
// What the sheet tests share: a log that keeps its lines, a loader for
// local files, a scratch folder, and parsing a text into an environment.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "css/sheets/sheet.h"
#include "log/log.h"
#include "resource/loader.h"
#include "support/scratch.h"

namespace zelvar::test {

struct kept_log {
  log::log handle;
  explicit kept_log(std::set<log::verbosity_option> options = {});
  std::vector<std::string> lines();
};

struct sheet_fixture {
  kept_log log;
  resource::loader::loader loader;
  sheet_fixture();
  ~sheet_fixture();
  css::parser::sheet_loader sl() const { return {log.handle, loader}; }
};


// The medium of the default page ("print", no page declarations, no scripts).
css::media::media_params print_medium();

resource::locator::locator file_locator(const std::string& path);

// The text parsed as an author sheet named "t.css" into a fresh environment.
css::parser::env parse_text(std::string_view text);
// The one selector the text parses into.
css::selector::selector sel(std::string_view text);
// "name: value [!] #index" for each declaration filed under the selector.
std::vector<std::string> rule(const css::parser::env& e, std::string_view selector_text);

// The message texts of the environment's warnings, in order, each
// prefixed with its line ("3: ...") or "-: " for a whole-file warning.
std::vector<std::string> warning_texts(const css::parser::env& e);

}  // namespace zelvar::test
