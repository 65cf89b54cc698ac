/*
 * Names an XML flavour and works one out from a parsed document. The root element is tested first,
 * so an XHTML root decides before a public identifier or the root's namespace can point to
 * DocBook.
 */
#include "xml/doctype.h"

#include "xml/xml.h"

namespace zelvar::doctype {

std::string_view xmltype_name(xmltype t) {
  switch (t) {
    case xmltype::xml: return "XML";
    case xmltype::xhtml: return "XHTML";
    case xmltype::docbook: return "DocBook";
  }
  return "XML";
}

xmltype sniff_xmltype(const xml::document& doc) {
  const auto root = doc.doc_root.element_name;
  if (root == xmlname::xmlname_html_html) return xmltype::xhtml;
  if (doc.doctype_public && doc.doctype_public->find("DocBook") != std::string::npos) return xmltype::docbook;
  if (auto ns = xmlname::namespace_of(root); ns && xmlname::xmlns_uri(*ns) == "http://docbook.org/docbook-ng")
    return xmltype::docbook;
  return xmltype::xml;
}

}  // namespace zelvar::doctype
