/*
 * Turns XML, HTML4 and HTML5 input into the program's own document values. The XML and HTML4 entry
 * points run a libxml2 parse and hand its result to one shared path, which logs the messages,
 * checks for a root element and converts the tree while the parse result still owns it. HTML5
 * input goes to another parser that already yields nodes in the program's form, so only the root
 * has to be picked out. Input that fails to load or parse gives an empty result, while a tree
 * whose root cannot be converted aborts. The overloads that take a loader wrap it as a source and
 * forward to those that take a source.
 */
#include "docload/gimmexml.h"

#include <cerrno>
#include <fstream>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "html/libhtml.h"
#include "base/io_error.h"
#include "xmlbind/tree.h"
#include "xml/xmlname.h"

namespace zelvar::gimmexml {

namespace loc = resource::locator;
namespace tree = libxml::tree;
namespace io = libxml::io_callbacks;

namespace {

// The name of an element or attribute node; nothing when it has none.
std::optional<xmlname::xmlname> node_xmlname(with_ns_map ns, libxml::node n, xml::ns_map& map) {
  std::optional<std::string> local = tree::node_name(n);
  if (!local) return std::nullopt;
  std::optional<tree::ns_parts> parts = tree::node_namespace(n);
  // A namespace without a URI counts as none, so the name is the local part alone and no prefix is
  // recorded.
  if (!parts || !parts->uri) return xmlname::make_name(*local);
  xmlname::xmlns space = xmlname::uri_to_xmlns(*parts->uri);
  // Default namespaces have no prefix and are never recorded.
  if (ns == with_ns_map::yes_ns_map && parts->prefix) map.emplace(space, *parts->prefix);
  // Only the URI and the local part enter the name; the prefix survives nowhere but in the map.
  return xmlname::make_ns_name(space, *local);
}

// An element with its name and attributes; its children come later.
std::optional<xml::element> element_head(with_ns_map ns, libxml::node n, xml::ns_map& map) {
  std::optional<xmlname::xmlname> name = node_xmlname(ns, n, map);
  // The element's own prefix goes straight into `map`, ahead of those of its attributes.
  if (!name) return std::nullopt;
  xml::element el{*name, {}, {}};
  for (libxml::node a = tree::first_attribute(n); a; a = tree::next_sibling(a)) {
    // An attribute without content is left out, prefix and all.
    std::optional<std::string> value = tree::node_content(a);
    if (!value) continue;
    // Holds this attribute's prefix until its name is known to be usable; only then does it join
    // the caller's map.
    xml::ns_map scratch;
    std::optional<xmlname::xmlname> attr_name = node_xmlname(ns, a, scratch);
    if (!attr_name) continue;
    for (auto& entry : scratch) map.insert(entry);
    el.element_attrs.emplace_back(*attr_name, std::move(*value));
  }
  return el;
}

// A node that is not an element, converted; nothing when it does not convert.
std::optional<xml::xml> leaf(tree::node_type kind, libxml::node n) {
  // Entity nodes become plain text made of their content. Kinds not listed, processing
  // instructions among them, give nothing; simple_doc gathers the top-level instructions itself.
  switch (kind) {
    case tree::node_type::text:
    case tree::node_type::entity:
      if (auto c = tree::node_content(n)) return xml::xml{xml::text{std::move(*c)}};
      return std::nullopt;
    case tree::node_type::comment:
      if (auto c = tree::node_content(n)) return xml::xml{xml::comment{std::move(*c)}};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool is_web(const locator& l) { return std::holds_alternative<loc::web>(loc::url(l)); }

// The one element among the top-level nodes of an HTML5 parse; comments and
// text around it are dropped, and a second element means no document.
std::optional<xml::document> html5_document(const locator& url, std::vector<xml::xml> nodes) {
  // A comment, one element and another comment give that element as root; a list without an
  // element gives no document.
  std::optional<xml::element> root;
  for (auto& n : nodes) {
    if (auto* el = std::get_if<xml::element>(&n)) {
      if (root) return std::nullopt;
      root = std::move(*el);
    }
  }
  if (!root) return std::nullopt;
  // Documents built here carry no doctype identifiers, processing instructions or namespace
  // prefixes.
  return xml::document{std::make_shared<const locator>(url), std::nullopt, std::nullopt, {}, {}, std::move(*root)};
}

std::optional<xml::document> finish(const log::log& g, const locator& loc, libxml::parser::parse_result parsed,
                                    with_ns_map ns) {
  // Logged before the document is tested, so that a failed parse still reports its reasons.
  for (const auto& m : parsed.messages) log_libxml_error(g, m);
  if (!parsed.document) return std::nullopt;
  // The tree is released (under the library lock) when `parsed` goes, also
  // when the conversion raises.
  libxml::doc d{parsed.document.get()};
  // libxml2's HTML parser makes a document even of a lone comment; such input
  // is a document that failed to load, not a broken program.
  if (!tree::root_element(d)) {
    // Caught here because simple_doc aborts on a tree without a root.
    log::error_in_file(g, loc::display_string(loc), "document has no root element");
    return std::nullopt;
  }
  return simple_doc(loc, d, ns);
}

}  // namespace

// Converts a node and all that lies below it. A node that is not an element is settled by `leaf`;
// an element is built up in the loop below, where finished children are appended to their parents
// in document order. Nothing comes back when the node itself has no usable form.
std::optional<xml::xml> get_xml(with_ns_map ns, libxml::node n, xml::ns_map& map) {
  tree::node_type kind = tree::node_kind(n);
  if (kind != tree::node_type::element) return leaf(kind, n);
  std::optional<xml::element> head = element_head(ns, n, map);
  if (!head) return std::nullopt;

  // Walked with an explicit stack: a document's depth must not decide how
  // deep the program's own stack goes.
  struct frame {
    // The element under construction, holding the children converted so far.
    xml::element el;
    // The child to visit next; empty once all have been visited.
    libxml::node next;
  };
  std::vector<frame> stack;
  stack.push_back({std::move(*head), tree::first_child(n)});
  // For <a><b>x</b>y</a> the stack holds a, then a and b. The text x joins b; b has no further
  // child, so it is popped and appended to a; y then joins a, and popping a empties the stack and
  // ends the walk.
  for (;;) {
    frame& top = stack.back();
    if (!top.next) {
      // Moved out first, because the pop destroys the frame that `top` refers to.
      xml::element done = std::move(top.el);
      stack.pop_back();
      // The frame just popped was the starting element, so the conversion is complete.
      if (stack.empty()) return xml::xml{std::move(done)};
      stack.back().el.element_children.emplace_back(std::move(done));
      continue;
    }
    libxml::node child = top.next;
    // Advanced before the push below: growing the vector may move its frames and leave `top`
    // dangling, so `top` is not touched after a push. The next round fetches it again.
    top.next = tree::next_sibling(child);
    tree::node_type child_kind = tree::node_kind(child);
    if (child_kind == tree::node_type::element) {
      // A child element without a name is dropped together with everything below it.
      if (auto child_head = element_head(ns, child, map)) {
        stack.push_back({std::move(*child_head), tree::first_child(child)});
      }
    } else if (auto x = leaf(child_kind, child)) {
      top.el.element_children.push_back(std::move(*x));
    }
  }
}

// Builds a document from a parsed tree, which must stay alive throughout the call. The tree must
// have a root element that converts, otherwise the program aborts.
xml::document simple_doc(const locator& l, libxml::doc d, with_ns_map ns) {
  std::optional<libxml::node> root = tree::root_element(d);
  // `finish` has already turned away trees without a root; a direct caller has to make sure of it
  // too.
  if (!root) abort::abort("gimmexml.simple_doc: could not get root element");

  locator doc_url = l;
  // A web document takes its address from the URL stored in the tree, read in the context of `l`,
  // so it can differ from the one asked for. Other locators are kept as given.
  if (is_web(l)) doc_url = loc::parse_for_context(l, tree::doc_url(d).value_or(""));

  auto [pub, sys] = tree::doctype_ids(d);

  std::vector<xml::pi> pis;
  // Looks only at the document's direct children, so instructions before and after the root share
  // one list in document order, and those inside the root are not kept. One without content is
  // kept with empty text.
  for (libxml::node c = tree::doc_children(d); c; c = tree::next_sibling(c)) {
    if (tree::node_kind(c) != tree::node_type::processing) continue;
    if (auto name = tree::node_name(c)) pis.push_back({*name, tree::node_content(c).value_or("")});
  }

  // Filled during the conversion, and left empty unless `ns` is yes_ns_map.
  xml::ns_map map;
  std::optional<xml::xml> converted = get_xml(ns, *root, map);
  // Also guards the std::get below, which would throw if the result were not an element.
  if (!converted || !converted->as_element()) abort::abort("gimmexml.simple_doc: could not get_xml");
  return xml::document{std::make_shared<const locator>(std::move(doc_url)),
                       std::move(pub),
                       std::move(sys),
                       std::move(pis),
                       std::move(map),
                       std::get<xml::element>(std::move(*converted))};
}

void log_libxml_error(const log::log& g, const libxml::parser::libxml_error& e) {
  auto level_of = [](libxml::parser::libxml_error_level l) {
    // Any level other than warning is logged as an error.
    return l == libxml::parser::libxml_error_level::warning ? log::level::warning : log::level::error;
  };
  if (const auto* p = std::get_if<libxml::parser::parse_error>(&e)) {
    // Parse errors carry a file name and line to point at; the other kind has no position and is
    // logged as internal.
    log::log_message(g, level_of(p->level), log::file_line{log::filename{p->filename}, p->line_no}, p->message);
  } else {
    const auto& o = std::get<libxml::parser::other_error>(e);
    log::log_message(g, level_of(o.level), log::internal{}, o.message);
  }
}

std::optional<xml::document> parse_html5_bytes(const loader*, const locator& l, const bytes::bytes& data,
                                               bool scripting) {
  // No log is passed in, so a failed parse shows only as an empty result, unlike in
  // parse_html5_locator.
  auto nodes = libhtml::parse_html5(data.view(), scripting);
  if (!nodes) return std::nullopt;
  return html5_document(l, std::move(*nodes));
}

std::optional<xml::document> parse_html5_locator(const log::log& g, const source& src, const locator& l,
                                                 bool scripting) {
  // The source answers with a failure, a file to read or the bytes themselves; the last two end in
  // the same HTML5 parser.
  io::load_outcome outcome = src.load_document(g, l);
  if (const auto* failure = std::get_if<io::load_failure>(&outcome)) {
    // The failure brings its own context for the message, which is used instead of `l`.
    log::error_in_file(g, failure->context, failure->message);
    return std::nullopt;
  }
  const auto& loaded = std::get<io::loaded_document>(outcome);
  // From here on messages and the document use the locator reported by the load, not the one
  // requested.
  std::string shown = loc::display_string(loaded.locator);
  // A placeholder: each branch below assigns the real outcome or leaves the function.
  result<std::vector<xml::xml>> nodes = make_error("");
  if (const auto* path = std::get_if<virtual_path::physical_path>(&loaded.data)) {
    // Opened in binary mode so that the parser sees the bytes exactly as the file holds them.
    std::ifstream in(path->text, std::ios::binary);
    if (!in) {
      log::error_in_file(g, shown, io_error::describe("can't open input file: ", errno));
      return std::nullopt;
    }
    nodes = libhtml::parse_html5_stream(in, scripting);
    in.close();
    if (in.fail()) io_error::raise("error closing file: ", errno);
  } else {
    nodes = libhtml::parse_html5(std::get<bytes::bytes>(loaded.data).view(), scripting);
  }
  if (!nodes) {
    log::error_in_file(g, shown, nodes.message());
    return std::nullopt;
  }
  return html5_document(loaded.locator, std::move(*nodes));
}

std::optional<xml::document> parse_html4_bytes(const log::log& g, const source& src, const locator& l,
                                               const bytes::bytes& data) {
  // HTML parses ask for no namespace map, so the document's map stays empty.
  return finish(g, l, libxml::parser::parse_html_bytes(g, &src, l, data), with_ns_map::no_ns_map);
}

std::optional<xml::document> parse_html4_locator(const log::log& g, const source& src, const locator& l) {
  return finish(g, l, libxml::parser::parse_html_file(g, &src, l), with_ns_map::no_ns_map);
}

// Takes no source, and passes none to the parser; `base` and `l` go to it as given.
std::optional<xml::document> parse_xml_bytes_without_loader(const log::log& g, const std::optional<locator>& base,
                                                            const locator& l, const bytes::bytes& data) {
  return finish(g, l, libxml::parser::parse_xml_bytes_without_loader(g, base, l, data), with_ns_map::no_ns_map);
}

std::optional<xml::document> parse_xml_bytes_without_loader_with_ns_map(const log::log& g,
                                                                        const std::optional<locator>& base,
                                                                        const locator& l, const bytes::bytes& data) {
  // The same parse as above; only the conversion differs, as it also records namespace prefixes.
  return finish(g, l, libxml::parser::parse_xml_bytes_without_loader(g, base, l, data), with_ns_map::yes_ns_map);
}

std::optional<xml::document> parse_xml_bytes(const log::log& g, const source& src, const std::optional<locator>& base,
                                             const locator& l, const bytes::bytes& data,
                                             const xml::xml_options& options) {
  // The options affect only the parse; `finish` does not see them.
  return finish(g, l, libxml::parser::parse_xml_bytes(g, &src, base, l, data, options), with_ns_map::no_ns_map);
}

std::optional<xml::document> parse_xml_locator(const log::log& g, const source& src,
                                               const std::optional<locator>& base, const locator& l,
                                               const xml::xml_options& options) {
  return finish(g, l, libxml::parser::parse_xml_file(g, &src, base, l, options), with_ns_map::no_ns_map);
}

std::optional<xml::document> parse_xml_locator_with_ns_map(const log::log& g, const source& src,
                                                           const std::optional<locator>& base, const locator& l,
                                                           const xml::xml_options& options) {
  // The prefixes recorded are those of elements and of attributes that have content; default
  // namespaces add none.
  return finish(g, l, libxml::parser::parse_xml_file(g, &src, base, l, options), with_ns_map::yes_ns_map);
}

std::optional<xml::document> parse_html5_locator(const log::log& g, const loader& ld, const locator& l,
                                                 bool scripting) {
  // The adapter is a local object that lasts until the forwarded call returns. Its type selects
  // the overload taking a source, so the call does not come back here.
  const libxml::io_callbacks::loader_source src_of_ld(ld);
  return parse_html5_locator(g, src_of_ld, l, scripting);
}

std::optional<xml::document> parse_html4_bytes(const log::log& g, const loader& ld, const locator& l,
                                               const bytes::bytes& data) {
  const libxml::io_callbacks::loader_source src_of_ld(ld);
  return parse_html4_bytes(g, src_of_ld, l, data);
}

std::optional<xml::document> parse_html4_locator(const log::log& g, const loader& ld, const locator& l) {
  const libxml::io_callbacks::loader_source src_of_ld(ld);
  return parse_html4_locator(g, src_of_ld, l);
}

std::optional<xml::document> parse_xml_bytes(const log::log& g, const loader& ld, const std::optional<locator>& base,
                                             const locator& l, const bytes::bytes& data,
                                             const xml::xml_options& options) {
  // `base`, `l` and the options pass through unchanged; only the loader is replaced by its
  // adapter.
  const libxml::io_callbacks::loader_source src_of_ld(ld);
  return parse_xml_bytes(g, src_of_ld, base, l, data, options);
}

std::optional<xml::document> parse_xml_locator(const log::log& g, const loader& ld,
                                               const std::optional<locator>& base, const locator& l,
                                               const xml::xml_options& options) {
  const libxml::io_callbacks::loader_source src_of_ld(ld);
  return parse_xml_locator(g, src_of_ld, base, l, options);
}

std::optional<xml::document> parse_xml_locator_with_ns_map(const log::log& g, const loader& ld,
                                                           const std::optional<locator>& base, const locator& l,
                                                           const xml::xml_options& options) {
  // As in the other loader overloads, the adapter must outlive the parse, which gets a pointer to
  // it.
  const libxml::io_callbacks::loader_source src_of_ld(ld);
  return parse_xml_locator_with_ns_map(g, src_of_ld, base, l, options);
}

}  // namespace zelvar::gimmexml
