/*
 * Reads single facts out of a libxml2 tree, each under one hold of the library lock, and returns
 * strings as copies that outlive the tree. An absent string comes back as nullopt, while a missing
 * neighbour comes back as a node with a null pointer. The lock is a plain mutex, so an accessor
 * must not call another one while holding it. Accessors that read a field themselves, such as
 * node_kind and follow, need a non-null pointer.
 */
#include "xmlbind/tree.h"

#include <libxml/tree.h>

#include <mutex>

namespace zelvar::libxml::tree {

namespace {

using guard = std::lock_guard<std::mutex>;

std::optional<std::string> copy(const xmlChar* s) {
  if (s == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(s));
}

node as_node(void* p) { return node{static_cast<xmlNodePtr>(p)}; }

// Takes the lock itself, so the one-line accessors built on it must not.
node follow(node n, struct _xmlNode* xmlNode::*link) {
  guard hold(library_lock());
  return node{n.ptr->*link};
}

}  // namespace

node_type node_kind(node n) {
  guard hold(library_lock());
  switch (n.ptr->type) {
    case XML_ELEMENT_NODE:
      return node_type::element;
    case XML_ATTRIBUTE_NODE:
      return node_type::attribute;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      return node_type::text;
    case XML_ENTITY_REF_NODE:
      return node_type::entity;
    case XML_COMMENT_NODE:
      return node_type::comment;
    case XML_DOCUMENT_NODE:
      return node_type::document;
    // Everything else lands here, DTD nodes as well as processing instructions.
    default:
      return node_type::processing;
  }
}

node last_sibling(node n) {
  guard hold(library_lock());
  xmlNodePtr p = n.ptr;
  while (p != nullptr && p->next != nullptr) p = p->next;
  return node{p};
}

std::pair<std::optional<std::string>, std::optional<std::string>> doctype_ids(doc d) {
  guard hold(library_lock());
  xmlDtdPtr dtd = d.ptr->extSubset != nullptr ? d.ptr->extSubset : d.ptr->intSubset;
  if (dtd == nullptr) return {};
  return {copy(dtd->ExternalID), copy(dtd->SystemID)};
}

std::optional<node> root_element(doc d) {
  guard hold(library_lock());
  xmlNodePtr root = xmlDocGetRootElement(d.ptr);
  if (root == nullptr) return std::nullopt;
  return node{root};
}

node doc_children(doc d) {
  guard hold(library_lock());
  return node{d.ptr->children};
}

std::optional<std::string> doc_url(doc d) {
  guard hold(library_lock());
  return copy(d.ptr->URL);
}

std::optional<std::string> node_name(node n) {
  guard hold(library_lock());
  return copy(n.ptr->name);
}

std::optional<ns_parts> node_namespace(node n) {
  guard hold(library_lock());
  // Only elements and attributes are asked for ns, since a document or DTD behind the same pointer
  // type holds other data there.
  if ((n.ptr->type != XML_ELEMENT_NODE && n.ptr->type != XML_ATTRIBUTE_NODE) || n.ptr->ns == nullptr) {
    return std::nullopt;
  }
  return ns_parts{copy(n.ptr->ns->href), copy(n.ptr->ns->prefix)};
}

std::optional<std::string> node_content(node n) {
  guard hold(library_lock());
  xmlChar* c = xmlNodeGetContent(n.ptr);
  if (c == nullptr) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(c));
  // xmlNodeGetContent allocates its result, so it is released once out holds a copy.
  xmlFree(c);
  return out;
}

node first_child(node n) { return follow(n, &xmlNode::children); }
node last_child(node n) { return follow(n, &xmlNode::last); }
node next_sibling(node n) { return follow(n, &xmlNode::next); }
node prev_sibling(node n) { return follow(n, &xmlNode::prev); }

node first_attribute(node n) {
  guard hold(library_lock());
  if (n.ptr->type != XML_ELEMENT_NODE) return node{};
  return as_node(n.ptr->properties);
}

}  // namespace zelvar::libxml::tree
