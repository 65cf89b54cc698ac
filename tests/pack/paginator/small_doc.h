#pragma once
// An empty HTML document for tests that need elements of their own.
#include <memory>

#include "resource/locator.h"
#include "xml/dom.h"

namespace zelvar::pack::test {

inline dom::document_ref small_doc() {
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_url_or_path(
      "/d/a.html", resource::locator::path_or_url::path_or_url, std::nullopt,
      resource::locator::locator_origin::command_line_origin));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, xml::element{xmlname::xmlname_html_html, {}, {}}};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           src);
}

}  // namespace zelvar::pack::test
