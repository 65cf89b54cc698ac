/*
 * Builds the shared state of the styling tests and turns CSS and HTML text into the parsed forms
 * they work on. One fixture, created on first use, owns a buffered log and a loader told not to
 * use the network; parse_sheets works through both, while html_document needs neither. Log lines
 * gather in that one fixture until lines() takes them, so what one test leaves behind the next one
 * in the process can see.
 */
#include "fixture.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "html/libhtml.h"
#include "log/lock.h"
#include "log/server_log.h"

namespace zelvar::test {

namespace {
std::string data_dir() {
  // Without the variable the path is relative, so the tests must then run from the folder that
  // holds data.
  const char* src = std::getenv("ZELVAR_SOURCE_DIR");
  return std::string(src != nullptr ? src : ".") + "/data";
}

log::log kept_log() {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  return log::new_log(log::fail_opts{}, log::verbosity{}, nullptr, server);
}

resource::loader::loader make_loader(const log::log& g) {
  namespace ld = resource::loader;
  auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                            ld::local_files::use_local_files{});
  auto made = ld::new_loader(g, options, {data_dir()}, {data_dir()}, {});
  // A throw here leaves the static in fixture() unconstructed, so the next call tries again.
  if (!made) throw std::runtime_error(made.message());
  return *made;
}
}  // namespace

// The header declares log before loader and members are initialized in that order, so make_loader
// gets a finished log.
styling_fixture::styling_fixture() : log(kept_log()), loader(make_loader(log)) {}
styling_fixture::~styling_fixture() { resource::loader::free(loader); }
std::vector<std::string> styling_fixture::lines() { return log::take_buffered_lines(log); }

styling_fixture& fixture() {
  static styling_fixture fx;
  return fx;
}

css::parser::env parse_sheets(const std::vector<std::pair<css::origin, std::string>>& sheets) {
  auto& fx = fixture();
  css::parser::env e = css::parser::new_env(css::media::default_media_params("print", false));
  for (const auto& [origin, text] : sheets) {
    const auto base = origin == css::origin::program ? resource::loader::prefix_locator(fx.loader, "style/t.css")
                                                     : resource::locator::parse_absolute("file:///t.css");
    css::parser::parse_sheet({fx.log, fx.loader}, origin, {}, base, log::filename{"t.css"}, text, e);
  }
  return e;
}

dom::document_ref html_document(const std::string& url, const std::string& html, dom::doc_style_info info,
                                doctype::xmltype kind, std::vector<xml::pi> pis) {
  auto nodes = libhtml::parse_html5(html, false);
  EXPECT_TRUE(nodes);
  const xml::element* root = nullptr;
  // There is no break: of several top-level elements the last becomes the root.
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  EXPECT_NE(root, nullptr);
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute(url));
  xml::document src{loc, std::nullopt, std::nullopt, std::move(pis), {}, *root};
  return dom::new_document(doctype::doctype::html5, kind, std::move(info), nullptr, src);
}

}  // namespace zelvar::test
