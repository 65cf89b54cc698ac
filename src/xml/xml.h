#pragma once
// Parsed documents: the one immutable form in which every parser delivers its
// result, before the engine turns it into a mutable document tree. All values
// here are immutable once built and may be shared between threads.
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "xml/xmlname.h"

namespace zelvar::resource::locator {
struct locator;
}

namespace zelvar::xml {

struct xml;

// Attribute (name, value) pairs in document order.
using attributes = std::vector<std::pair<xmlname::xmlname, std::string>>;

// Copies and comparisons walk the children with a work list rather than
// recursion, as the destructor of `xml` does, so that a document nested as
// deeply as the parsers allow cannot exhaust the stack.
struct element {
  xmlname::xmlname element_name;
  attributes element_attrs;
  std::vector<xml> element_children;

  // Overloads rather than default arguments: a defaulted vector of the
  // still incomplete node type would be built here, which not every
  // compiler accepts.
  explicit element(xmlname::xmlname name);
  element(xmlname::xmlname name, attributes attrs);
  element(xmlname::xmlname name, attributes attrs, std::vector<xml> children);
  element(const element& o);
  element(element&&) noexcept = default;
  element& operator=(const element& o);
  element& operator=(element&&) noexcept = default;
  ~element() = default;

  bool operator==(const element&) const;
  std::strong_ordering operator<=>(const element&) const;
};

struct text {
  std::string value;
  bool operator==(const text&) const = default;
  auto operator<=>(const text&) const = default;
};

struct comment {
  std::string value;
  bool operator==(const comment&) const = default;
  auto operator<=>(const comment&) const = default;
};

// A node: element, text or comment, in this order. There are no CDATA,
// entity-reference or processing-instruction nodes inside elements.
struct xml : std::variant<element, text, comment> {
  using variant::variant;
  xml(const xml&) = default;
  xml(xml&&) = default;
  xml& operator=(const xml&) = default;
  xml& operator=(xml&&) = default;
  // Releases nested children with a work list rather than recursion, so
  // that deeply nested documents cannot exhaust the stack.
  ~xml();

  const element* as_element() const { return std::get_if<element>(this); }
  const text* as_text() const { return std::get_if<text>(this); }
  const comment* as_comment() const { return std::get_if<comment>(this); }

  bool operator==(const xml& o) const {
    return static_cast<const variant&>(*this) == static_cast<const variant&>(o);
  }
  std::strong_ordering operator<=>(const xml& o) const;
};

// A document-level processing instruction.
struct pi {
  std::string target;
  std::string content;
  bool operator==(const pi&) const = default;
  auto operator<=>(const pi&) const = default;
};

// Namespace to the prefix first bound to it.
using ns_map = std::map<xmlname::xmlns, std::string>;

// Locators are shared immutable records; an empty handle means no locator.
using locator_ref = std::shared_ptr<const resource::locator::locator>;

// By value: an empty handle first, then the locators' own order.
std::strong_ordering compare_locators(const locator_ref& a, const locator_ref& b);

struct document {
  locator_ref doc_url;
  std::optional<std::string> doctype_public;
  std::optional<std::string> doctype_system;
  std::vector<pi> doc_pi;
  ns_map doc_ns_map;
  element doc_root;

  bool operator==(const document&) const;
  std::strong_ordering operator<=>(const document&) const;
};

struct process_xinclude {
  bool value = false;
  bool operator==(const process_xinclude&) const = default;
  auto operator<=>(const process_xinclude&) const = default;
};

// External entities and external DTDs may be loaded.
struct xml_external_resources {
  bool value = false;
  bool operator==(const xml_external_resources&) const = default;
  auto operator<=>(const xml_external_resources&) const = default;
};

// Load the external DTD and apply its default attributes.
struct load_dtd {
  bool value = false;
  bool operator==(const load_dtd&) const = default;
  auto operator<=>(const load_dtd&) const = default;
};

struct xml_options {
  zelvar::xml::process_xinclude process_xinclude;
  zelvar::xml::xml_external_resources xml_external_resources;
  zelvar::xml::load_dtd load_dtd;
  bool operator==(const xml_options&) const = default;
  auto operator<=>(const xml_options&) const = default;
};

// The element children of a node list in order. Comments and text that is
// empty after trimming white space are skipped; any other text fails.
result<std::vector<element>> child_elements(const std::vector<xml>& nodes);

// True when every node of the list is a comment (true for the empty list).
bool all_comments(const std::vector<xml>& nodes);

}  // namespace zelvar::xml
