#pragma once
// The one door through which bytes or a resource locator become a parsed
// document: picks the parser (the program's own HTML5 parser, or libxml2's
// HTML or XML parser), logs what the parser had to say, converts libxml2's
// tree into the immutable document value and releases the tree.
#include <optional>

#include "base/bytes.h"
#include "xmlbind/io_callbacks.h"
#include "xmlbind/libxml.h"
#include "xmlbind/parser.h"
#include "log/log.h"
#include "resource/loader.h"
#include "resource/locator.h"
#include "xml/xml.h"

namespace zelvar::gimmexml {

// Whether the conversion records the prefix first bound to each namespace.
enum class with_ns_map { no_ns_map = 0, yes_ns_map = 1 };

using locator = resource::locator::locator;
using loader = resource::loader::loader;
// Anything that can stand in for the loader (the loader itself through
// libxml::io_callbacks::loader_source).
using source = libxml::io_callbacks::document_source;

// Every entry point yields nothing when parsing failed; what explains it has
// been logged, and the caller words the overall failure.

// `ld` is not used: the HTML5 parser reads nothing but the bytes.
std::optional<xml::document> parse_html5_bytes(const loader* ld, const locator& loc, const bytes::bytes& data,
                                               bool scripting);
std::optional<xml::document> parse_html5_locator(const log::log& g, const loader& ld, const locator& loc,
                                                 bool scripting);
std::optional<xml::document> parse_html4_bytes(const log::log& g, const loader& ld, const locator& loc,
                                               const bytes::bytes& data);
std::optional<xml::document> parse_html4_locator(const log::log& g, const loader& ld, const locator& loc);
// Nothing outside the bytes is read (no XInclude, no DTD).
std::optional<xml::document> parse_xml_bytes_without_loader(const log::log& g, const std::optional<locator>& base,
                                                            const locator& loc, const bytes::bytes& data);
// The same, recording the prefix first bound to each namespace.
std::optional<xml::document> parse_xml_bytes_without_loader_with_ns_map(const log::log& g,
                                                                        const std::optional<locator>& base,
                                                                        const locator& loc, const bytes::bytes& data);
std::optional<xml::document> parse_xml_bytes(const log::log& g, const loader& ld, const std::optional<locator>& base,
                                             const locator& loc, const bytes::bytes& data,
                                             const xml::xml_options& options);
std::optional<xml::document> parse_xml_locator(const log::log& g, const loader& ld,
                                               const std::optional<locator>& base, const locator& loc,
                                               const xml::xml_options& options);
std::optional<xml::document> parse_xml_locator_with_ns_map(const log::log& g, const loader& ld,
                                                           const std::optional<locator>& base, const locator& loc,
                                                           const xml::xml_options& options);

// The same, reading through any source.
std::optional<xml::document> parse_html5_locator(const log::log& g, const source& src, const locator& loc,
                                                 bool scripting);
std::optional<xml::document> parse_html4_bytes(const log::log& g, const source& src, const locator& loc,
                                               const bytes::bytes& data);
std::optional<xml::document> parse_html4_locator(const log::log& g, const source& src, const locator& loc);
std::optional<xml::document> parse_xml_bytes(const log::log& g, const source& src, const std::optional<locator>& base,
                                             const locator& loc, const bytes::bytes& data,
                                             const xml::xml_options& options);
std::optional<xml::document> parse_xml_locator(const log::log& g, const source& src,
                                               const std::optional<locator>& base, const locator& loc,
                                               const xml::xml_options& options);
std::optional<xml::document> parse_xml_locator_with_ns_map(const log::log& g, const source& src,
                                                           const std::optional<locator>& base, const locator& loc,
                                                           const xml::xml_options& options);

// Logs one collected parser message at its level.
void log_libxml_error(const log::log& g, const libxml::parser::libxml_error& e);

// The document value of a libxml2 tree. Raises a program error when the
// tree has no root element or the root does not convert to an element.
xml::document simple_doc(const locator& loc, libxml::doc d, with_ns_map ns);

// One node and everything below it; nothing for nodes that do not convert
// (processing instructions, DTD nodes, nameless elements, ...).
std::optional<xml::xml> get_xml(with_ns_map ns, libxml::node n, xml::ns_map& map);

}  // namespace zelvar::gimmexml
