#pragma once
// The kind of an input document, which picks its parser, and the flavour of
// an XML document, which picks its default style sheets.
#include <cstdint>
#include <string_view>

namespace zelvar::xml {
struct document;
}

namespace zelvar::doctype {

enum class doctype : std::uint8_t { xml, html4, html5 };

enum class xmltype : std::uint8_t { xml, xhtml, docbook };

// "XML", "XHTML" or "DocBook".
std::string_view xmltype_name(xmltype t);

// The flavour of a parsed document: XHTML by its root element, DocBook by its
// public identifier or the DocBook NG namespace of its root, else plain XML.
xmltype sniff_xmltype(const xml::document& doc);

}  // namespace zelvar::doctype
