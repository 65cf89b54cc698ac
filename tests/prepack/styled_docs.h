/*
 * Parses a string of HTML5, builds a dom document located at the given URL and runs the cascade
 * over it, handing back the styled document. The log and loader come from one fixture that is
 * built on first use and then shared by every caller in the program, so tests that use it do not
 * start from a fresh state.
 */
#pragma once
// Small HTML documents parsed and styled by the cascade at a URL of their
// own, with one log, loader and font context for the whole test program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/styledom/styledom.h"
#include "fonts/font_context.h"
#include "html/libhtml.h"
#include "support/kept_log.h"

namespace zelvar::prepack::testing {

// Members are initialized in the order they are declared: the loader needs the log's handle, and
// the fonts need both.
struct job_fixture {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  fonts::fonts fonts{log.handle, loader, nullptr, nullptr, nullptr, nullptr};
};

inline job_fixture& job() {
  static job_fixture f;
  return f;
}

// The last element among the top-level nodes becomes the root, so doctype or comment nodes beside
// it are passed over; the markup has to yield at least one element.
inline styledom::styled_doc styled_at(const std::string& url, const std::string& html) {
  auto nodes = libhtml::parse_html5(html, false);
  EXPECT_TRUE(nodes);
  const xml::element* root = nullptr;
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute(url));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, *root};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  return styledom::style_document(job().log.handle, job().loader, metadata::empty_metadata(), {}, {},
                                  metadata::default_pdf_options(), doc);
}

inline std::string page(const std::string& body, const std::string& css = "") {
  return "<!DOCTYPE html><html><head><style>" + css + "</style></head><body>" + body + "</body></html>";
}

}  // namespace zelvar::prepack::testing
