/*
 * Gives the sheet tests short routes from CSS text to strings they can compare. parse_text runs
 * the parser with the print medium and returns the filled environment. rule and warning_texts then
 * turn its declarations and warnings into lines, and rule finds its entry by parsing the selector
 * with sel. Parsing needs a sheet_loader, which sheet_fixture builds from a buffered log and a
 * loader that has the network switched off.
 */
#include "fixture.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "css/props/propnames.h"
#include "css/props/tostring.h"
#include "css/select/parse_selector.h"
#include "log/server_log.h"
#include "log/lock.h"

namespace zelvar::test {

kept_log::kept_log(std::set<log::verbosity_option> options) {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  handle = log::new_log(log::fail_opts{}, log::verbosity{log::verbosity_base::normal, std::move(options)}, nullptr,
                        server);
}

std::vector<std::string> kept_log::lines() { return log::take_buffered_lines(handle); }

namespace {
resource::loader::loader make_loader(const log::log& g) {
  namespace ld = resource::loader;
  auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                            ld::local_files::use_local_files{});
  auto made = ld::new_loader(g, options, {"/nonexistent"}, {"/nonexistent"}, {});
  // A throw here stops the fixture from being built, so no test runs with a half-made loader.
  if (!made) throw std::runtime_error(made.message());
  return *made;
}
}  // namespace

// The loader is built from log.handle, which works because the struct declares log before loader
// and members are initialised in that order.
sheet_fixture::sheet_fixture() : loader(make_loader(log.handle)) {}
sheet_fixture::~sheet_fixture() { resource::loader::free(loader); }

css::media::media_params print_medium() { return css::media::default_media_params("print", false); }

resource::locator::locator file_locator(const std::string& path) {
  return resource::locator::parse_url_or_path(path, resource::locator::path_or_url::path_or_url, std::nullopt,
                                              resource::locator::locator_origin::command_line_origin);
}

css::parser::env parse_text(std::string_view text) {
  // One fixture serves every call and is made on the first; only the environment is new each time,
  // so rules and declaration numbers never carry over.
  static sheet_fixture fx;
  css::parser::env e = css::parser::new_env(print_medium());
  const auto base = resource::locator::parse_absolute("file:///t.css");
  css::parser::parse_sheet(fx.sl(), css::origin::author, {}, base, log::filename{"t.css"}, text, e);
  return e;
}

css::selector::selector sel(std::string_view text) {
  auto list = css::parser::parse_selector_string(text);
  EXPECT_TRUE(list && list->size() == 1) << text;
  return list->front();
}

std::vector<std::string> rule(const css::parser::env& e, std::string_view selector_text) {
  std::vector<std::string> out;
  // The map is keyed by parsed selectors, so the text given here goes through the selector parser
  // too.
  auto it = e.rules.find(sel(selector_text));
  if (it == e.rules.end()) return out;
  for (const auto& d : css::selector::merged_declarations(it->second))
    out.push_back(std::string(css::propnames::prop_name_to_string(d.prop_name)) + ": " +
                  css::tostring::value_text(d.value) + (d.important ? " !" : "") + " #" +
                  std::to_string(d.index));
  return out;
}

std::vector<std::string> warning_texts(const css::parser::env& e) {
  std::vector<std::string> out;
  for (const auto& w : e.warnings) {
    std::string where = "-";
    // Any source other than a file with a line leaves the "-" in place.
    if (auto fl = std::get_if<log::file_line>(&w.warning_source)) where = std::to_string(fl->line);
    out.push_back(where + ": " + css::warnings::message_text(w.message));
  }
  return out;
}

}  // namespace zelvar::test
