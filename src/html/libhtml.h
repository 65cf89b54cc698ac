#pragma once
// The binding of the HTML5 parser unit: parses bytes and hands the result to
// the rest of the system as immutable document values with interned names.
#include <istream>
#include <string_view>
#include <vector>

#include "html/tree.h"
#include "base/result.h"
#include "xml/xml.h"
#include "xml/xmlname.h"

namespace zelvar::libhtml {

// The namespace numbering shared with the parser unit.
using html_ns = html::html_ns;
using node_type = html::node_type;

// The top-level nodes of a whole document (comments around the root and the
// html element); error("error converting to UTF-8") only when the input
// cannot be decoded at all.
result<std::vector<xml::xml>> parse_html5(std::string_view bytes, bool scripting);

// Reads the whole stream, then as parse_html5; a read error is returned.
result<std::vector<xml::xml>> parse_html5_stream(std::istream& in, bool scripting);

// The nodes that markup assigned to an element with the given name becomes.
// The bytes are UTF-8 already; no charset is sniffed.
std::vector<xml::xml> parse_html5_fragment(xmlname::xmlname context, std::string_view bytes,
                                           bool scripting);

// The node and its following siblings, converted; the parser tree is left as is.
std::vector<xml::xml> convert_nodes(const html::html_node* node);

xml::attributes convert_attributes(const html::attribute_list& attributes);

}  // namespace zelvar::libhtml
