#pragma once
// A document tree from HTML text in memory, at a fixed local URL, for the
// benches that style or prepare generated documents.
#include <memory>
#include <optional>
#include <string>

#include "html/libhtml.h"
#include "xml/dom.h"

namespace zelvar::bench {

inline dom::document_ref parse_html_document(const std::string& html) {
  auto nodes = libhtml::parse_html5(html, false);
  const xml::element* root = nullptr;
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  auto url = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///b.html"));
  const xml::document src{url, std::nullopt, std::nullopt, {}, {}, *root};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(), nullptr,
                           src);
}

}  // namespace zelvar::bench
