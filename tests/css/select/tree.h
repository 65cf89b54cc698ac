#pragma once
// Small documents for the selector tests, written as markup: elements with
// quoted attributes, text and comments, nothing else. An HTML tree puts its
// elements in the XHTML namespace and is flagged HTML; an XML tree binds
// prefixes with xmlns attributes as XML does. Throws on markup it cannot read.
#include <string>
#include <string_view>
#include <vector>

#include "xml/dom.h"

namespace zelvar::test {

dom::document_ref make_tree(std::string_view markup, bool html);

// Every element in document order.
std::vector<dom::element_ref> all_elements(const dom::document_ref& doc);

// The element whose attribute `name` (no namespace) has the value.
dom::element_ref element_with(const dom::document_ref& doc, std::string_view name, std::string_view value);

}  // namespace zelvar::test
