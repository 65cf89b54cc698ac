/*
 * Pulls the start of a local file through libxml2's streaming reader and stops at the first node
 * that settles whether it is XML. sniff_file silences libxml2's error handlers, opens the reader
 * and hands it to walk, which weighs the XML declaration, processing instructions, the doctype and
 * finally the root element's attributes. Parse trouble reaches walk through a bool that flag_error
 * sets during a read, so the flag has to be tested after each read and before the node is judged.
 */
#include "xmlbind/sniff.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cstring>

namespace zelvar::libxml::sniff {

namespace {

// Entity substitution, no network, CDATA merged.
constexpr int sniff_options = 0x4802;

enum { reader_element = 1, reader_pi = 7, reader_doctype = 10, reader_xml_declaration = 17 };

void discard_structured(void*, xmlErrorPtr) {}
void discard_generic(void*, const char*, ...) {}

void flag_error(void* arg, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {
  *static_cast<bool*>(arg) = true;
}

bool eq(const xmlChar* s, const char* t) { return s != nullptr && std::strcmp(reinterpret_cast<const char*>(s), t) == 0; }
bool contains(const xmlChar* s, const char* t) {
  return s != nullptr && std::strstr(reinterpret_cast<const char*>(s), t) != nullptr;
}

// The element's attributes (namespace declarations included) mark XML.
bool element_says_xml(xmlTextReaderPtr reader) {
  if (xmlTextReaderMoveToFirstAttribute(reader) != 1) return false;
  do {
    // A default namespace declaration has xmlns as its local name, xmlns:svg has it as its prefix,
    // and xml:lang has the prefix xml; a plain lang attribute proves nothing.
    const xmlChar* local = xmlTextReaderConstLocalName(reader);
    const xmlChar* prefix = xmlTextReaderConstPrefix(reader);
    if (eq(local, "xmlns") || eq(prefix, "xml") || eq(prefix, "xmlns")) return true;
  } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
  return false;
}

enum class verdict { xml, html, undecided };

verdict doctype_says(xmlNodePtr n) {
  if (n == nullptr || n->type != XML_DTD_NODE) return verdict::undecided;
  auto* dtd = reinterpret_cast<xmlDtdPtr>(n);
  if (dtd->ExternalID == nullptr) {
    if (dtd->SystemID != nullptr || dtd->children != nullptr) return verdict::xml;
    // A bare <!DOCTYPE html> is shared by HTML5 and XHTML5: the root element
    // decides.
    return verdict::undecided;
  }
  // XHTML must be tested first, because an XHTML identifier also contains HTML and would otherwise
  // be taken for HTML.
  if (contains(dtd->ExternalID, "XHTML")) return verdict::xml;
  if (contains(dtd->ExternalID, "HTML") || contains(dtd->ExternalID, "HyperText Markup Language")) {
    return verdict::html;
  }
  return verdict::undecided;
}

bool walk(xmlTextReaderPtr reader, const bool& error, xmlDocPtr& doc) {
  if (xmlTextReaderRead(reader) != 1) return false;
  bool first = true;
  for (;;) {
    if (error) return false;
    if (first) {
      first = false;
      doc = xmlTextReaderCurrentDoc(reader);
      // -1 means the document has no XML declaration at all.
      if (doc != nullptr && doc->standalone != -1) return true;
    }
    int type = xmlTextReaderNodeType(reader);
    if (type == reader_element) return element_says_xml(reader);
    if (type == reader_pi || type == reader_xml_declaration) return true;
    if (type == reader_doctype) {
      verdict v = doctype_says(xmlTextReaderCurrentNode(reader));
      // An undecided doctype falls through to the next read, so that the root element gets to
      // decide.
      if (v != verdict::undecided) return v == verdict::xml;
    }
    if (xmlTextReaderRead(reader) != 1) return false;
  }
}

}  // namespace

bool sniff_file(const std::string& path) {
  xmlSetStructuredErrorFunc(nullptr, discard_structured);
  xmlSetGenericErrorFunc(nullptr, discard_generic);
  bool answer = false;
  if (xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, sniff_options)) {
    bool error = false;
    xmlTextReaderSetErrorHandler(reader, flag_error, &error);
    xmlDocPtr doc = nullptr;
    answer = walk(reader, error, doc);
    xmlFreeTextReader(reader);
    // Asking the reader for its document hands the document over.
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  // These handlers belong to the library and not to the reader, so leaving the discarding ones in
  // place would silence later parses.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  return answer;
}

}  // namespace zelvar::libxml::sniff
