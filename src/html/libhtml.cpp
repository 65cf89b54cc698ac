#include "html/libhtml.h"

#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "base/abort.h"
#include "html/encode.h"
#include "html/parser.h"

namespace zelvar::libhtml {

namespace {

struct tree_deleter {
  void operator()(html::html_node* node) const { html::free_node_tree(node); }
};
using tree_ptr = std::unique_ptr<html::html_node, tree_deleter>;

xmlname::xmlns to_xmlns(html_ns ns) {
  switch (ns) {
    case html::ns_mathml: return xmlname::xmlns_mathml;
    case html::ns_svg: return xmlname::xmlns_svg;
    case html::ns_xlink: return xmlname::xmlns_xlink;
    case html::ns_xml: return xmlname::xmlns_xml;
    case html::ns_xmlns: return xmlname::xmlns_xmlns;
    default: return xmlname::xmlns_xhtml;
  }
}

// make_ns_name yields the interned constant for a known pair, else the
// other-name, which is what the binding wants in one lookup.
xmlname::xmlname element_name(html_ns ns, std::string_view local) {
  return xmlname::make_ns_name(to_xmlns(ns), local);
}

// The same for a node whose tag id is known: most elements of a document are
// HTML elements with one of these ids, whose names are made once here rather
// than hashed again for every element.
xmlname::xmlname element_name(html_ns ns, html::tag id, std::string_view local) {
  if (ns != html::ns_html || id == html::tag::other) return element_name(ns, local);
  static const std::vector<xmlname::xmlname> names = [] {
    std::vector<xmlname::xmlname> t;
#define ZELVAR_HTML_TAG_NAME(tag_id, text) t.push_back(xmlname::make_ns_name(xmlname::xmlns_xhtml, text));
    ZELVAR_HTML_TAGS(ZELVAR_HTML_TAG_NAME)
#undef ZELVAR_HTML_TAG_NAME
    return t;
  }();
  const xmlname::xmlname name = names[static_cast<std::size_t>(id) - 1];
  // The id follows the name wherever a node is made; should one ever not,
  // the name decides.
  return xmlname::local_name(name) == local ? name : element_name(ns, local);
}

// Converting a tree that is freed right afterwards may take its strings over
// instead of copying them. Each string goes straight into the node made of
// it, with no string of its own on the way.
template <class Put>
void take_into(std::string& s, bool consume, Put put) {
  if (consume) put(std::move(s));
  else put(static_cast<const std::string&>(s));
}

xml::attributes attributes_of(html::attribute_list& attributes, bool consume) {
  xml::attributes out;
  out.reserve(attributes.size());
  for (auto& a : attributes) {
    const xmlname::xmlname name = a.ns == html::ns_default ? xmlname::make_name(a.name) : element_name(a.ns, a.name);
    take_into(a.value, consume, [&](auto&& v) { out.emplace_back(name, std::forward<decltype(v)>(v)); });
  }
  return out;
}

// The single "DOC" element that every parse returns; anything else means the
// parser broke its own invariants.
html::html_node* document_element(html::html_node* doc) {
  if (!doc || doc->next || doc->type != node_type::element_node ||
      element_name(doc->ns, doc->name) != element_name(html::ns_html, "DOC"))
    abort::abort("unexpected HTML parse result");
  return doc;
}

}  // namespace

xml::attributes convert_attributes(const html::attribute_list& attributes) {
  // Nothing is taken over when not consuming.
  return attributes_of(const_cast<html::attribute_list&>(attributes), false);
}

namespace {

std::vector<xml::xml> convert(html::html_node* node, bool consume) {
  // Depth-first with an explicit stack of unfinished elements, so that deeply
  // nested markup cannot exhaust the call stack.
  struct frame {
    html::html_node* element;
    std::vector<xml::xml> children;
  };
  std::vector<frame> open;
  std::vector<xml::xml> top;
  auto sink = [&]() -> std::vector<xml::xml>& { return open.empty() ? top : open.back().children; };
  html::html_node* cur = node;
  while (cur || !open.empty()) {
    if (cur) {
      if (cur->type == node_type::element_node) {
        open.push_back({cur, {}});
        std::size_t count = 0;
        for (const html::html_node* c = cur->first_child; c; c = c->next) ++count;
        open.back().children.reserve(count);
        cur = cur->first_child;
        continue;
      }
      if (cur->type == node_type::text_node)
        take_into(cur->name, consume, [&](auto&& v) {
          sink().emplace_back(std::in_place_type<xml::text>, std::forward<decltype(v)>(v));
        });
      else
        take_into(cur->name, consume, [&](auto&& v) {
          sink().emplace_back(std::in_place_type<xml::comment>, std::forward<decltype(v)>(v));
        });
      cur = cur->next;
      continue;
    }
    frame done = std::move(open.back());
    open.pop_back();
    sink().emplace_back(std::in_place_type<xml::element>,
                        element_name(done.element->ns, done.element->id, done.element->name),
                        attributes_of(done.element->attributes, consume), std::move(done.children));
    // Go on with the finished element's next sibling, at whatever level.
    cur = done.element->next;
  }
  return top;
}

}  // namespace

std::vector<xml::xml> convert_nodes(const html::html_node* node) {
  // Nothing is taken over when not consuming.
  return convert(const_cast<html::html_node*>(node), false);
}

result<std::vector<xml::xml>> parse_html5(std::string_view bytes, bool scripting) {
  html::utf8_buffer utf8 = html::memory_to_utf8(bytes);
  if (!utf8.ok) return make_error("error converting to UTF-8");
  std::string_view text = utf8.same ? bytes : std::string_view(utf8.text);
  html::parse_result parsed = html::html_parse_memory(text.data(), text.size(), scripting);
  tree_ptr tree(parsed.document);
  html::html_node* doc = document_element(tree.get());
  return convert(doc->first_child, true);
}

result<std::vector<xml::xml>> parse_html5_stream(std::istream& in, bool scripting) {
  // Whole blocks at a time: going through the stream one character at a
  // time cost as much as tokenizing the text.
  std::string bytes;
  // Room for what the stream says it holds: growing the text by doubling
  // copied a book's bytes twice more. A file not yet read tells the rest of
  // its length; once read, only what its buffer holds. A stream that cannot
  // tell grows as it reads.
  if (std::streambuf* buf = in.rdbuf(); buf != nullptr)
    if (const std::streamsize ahead = buf->in_avail(); ahead > 0) bytes.reserve(static_cast<std::size_t>(ahead));
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return make_error("error reading HTML input");
  // Reaching the end is not a failure: the caller's later checks of the
  // stream (closing a file) must not read it as one.
  in.clear();
  return parse_html5(bytes, scripting);
}

std::vector<xml::xml> parse_html5_fragment(xmlname::xmlname context, std::string_view bytes, bool scripting) {
  html_ns ns = html::ns_html;
  if (auto x = xmlname::namespace_of(context)) {
    if (*x == xmlname::xmlns_svg) ns = html::ns_svg;
    else if (*x == xmlname::xmlns_mathml) ns = html::ns_mathml;
    else if (*x == xmlname::xmlns_xlink) ns = html::ns_xlink;
    else if (*x == xmlname::xmlns_xml) ns = html::ns_xml;
    else if (*x == xmlname::xmlns_xmlns) ns = html::ns_xmlns;
  }
  tree_ptr tree(html::html_parse_memory_fragment(bytes.data(), bytes.size(), scripting,
                                                 xmlname::local_name(context), ns));
  html::html_node* doc = document_element(tree.get());
  html::html_node* html = doc->first_child;
  if (!html || html->next || html->type != node_type::element_node ||
      element_name(html->ns, html->name) != xmlname::xmlname_html_html)
    abort::abort("unexpected innerHTML parse result");
  return convert(html->first_child, true);
}

}  // namespace zelvar::libhtml
