#pragma once
// Guarded reads of a libxml2 tree. Each accessor holds the library lock for
// one access and copies every string it returns into the program's memory.
#include <optional>
#include <string>
#include <utility>

#include "xmlbind/libxml.h"

namespace zelvar::libxml::tree {

// The kind of a node as the conversion sees it.
enum class node_type { document = 0, element = 1, attribute = 2, text = 3, comment = 4, processing = 5, entity = 6 };

node_type node_kind(node n);
// The last node reached by following next-sibling links from `n`.
node last_sibling(node n);
// Public and system identifier of the external subset, else of the internal one.
std::pair<std::optional<std::string>, std::optional<std::string>> doctype_ids(doc d);
std::optional<node> root_element(doc d);

// The document node's first child; null when it has none.
node doc_children(doc d);
// The URL libxml2 recorded for the document.
std::optional<std::string> doc_url(doc d);

std::optional<std::string> node_name(node n);
// The namespace URI and prefix of an element or attribute, when it has one.
struct ns_parts {
  std::optional<std::string> uri;
  std::optional<std::string> prefix;
};
std::optional<ns_parts> node_namespace(node n);
// libxml2's content of a node: the text of a text, CDATA or comment node, the
// value of an attribute, the replacement text of an entity reference.
std::optional<std::string> node_content(node n);

node first_child(node n);
node last_child(node n);
node next_sibling(node n);
node prev_sibling(node n);
// The first attribute of an element (attributes link as nodes do).
node first_attribute(node n);

}  // namespace zelvar::libxml::tree
