#pragma once
// What the styling tests share: a log that keeps its lines, a loader whose
// installation prefix is the source tree's data folder, and sheets parsed
// into one environment.
#include <string>
#include <utility>
#include <vector>

#include "css/sheets/sheet.h"
#include "xml/dom.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::test {

struct styling_fixture {
  log::log log;
  resource::loader::loader loader;
  styling_fixture();
  ~styling_fixture();
  std::vector<std::string> lines();
};

styling_fixture& fixture();

// Each text parsed in turn with its origin, as if from "file:///t.css" (a
// program sheet as if from the installation).
css::parser::env parse_sheets(const std::vector<std::pair<css::origin, std::string>>& sheets);

// An HTML5 text parsed into a document at `url`.
dom::document_ref html_document(const std::string& url, const std::string& html, dom::doc_style_info info,
                                doctype::xmltype kind = doctype::xmltype::xhtml, std::vector<xml::pi> pis = {});

}  // namespace zelvar::test
