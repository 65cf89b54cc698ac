/*
 * Turns a small markup string into a dom document for tests and finds elements in it again. One
 * cursor, `i`, moves forward over the text while a stack of open elements grows and shrinks; the
 * finished root then goes to dom::new_document. The `html` flag decides how names get their
 * namespaces and which document type results. Faults that the reader detects are thrown as
 * std::runtime_error with the cursor's offset. The lookups walk the finished document, not the
 * markup.
 */
#include "tree.h"

#include <map>
#include <stdexcept>

namespace zelvar::test {
namespace {

struct reader {
  std::string_view s;
  std::size_t i = 0;
  bool html;

  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("make_tree: ") + what + " at " + std::to_string(i));
  }
  // substr throws std::out_of_range once i is past the end, so element() checks i before it tests
  // for a tag. At i == s.size() the rest is empty and the answer is false.
  bool at(std::string_view p) const { return s.substr(i).starts_with(p); }
  void skip_space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t')) ++i;
  }
  std::string name() {
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '>' && s[i] != '/' && s[i] != '=' && s[i] != '\n') ++i;
    // An empty name has to throw: at the end of the input nothing moves the cursor, and
    // start_tag() would loop forever.
    if (i == start) fail("name expected");
    return std::string(s.substr(start, i - start));
  }

  using scope = std::map<std::string, std::string>;

  xmlname::xmlname resolve(const std::string& qname, const scope& ns, bool element) const {
    if (html) {
      if (!element) {
        if (qname == "xml:lang") return xmlname::xmlname_xml_lang;
        if (qname == "xml:id") return xmlname::xmlname_xml_id;
        return xmlname::make_name(qname);
      }
      return xmlname::make_ns_name(xmlname::xmlns_xhtml, qname);
    }
    const auto colon = qname.find(':');
    if (colon == std::string::npos) {
      auto d = ns.find("");
      // The default namespace reaches elements but not attributes: with xmlns="u" on an element r
      // that has an attribute a, r is in u and a in no namespace. An empty xmlns="" takes the
      // default away again.
      if (!element || d == ns.end() || d->second.empty()) return xmlname::make_name(qname);
      return xmlname::make_ns_name(xmlname::uri_to_xmlns(d->second), qname);
    }
    const std::string prefix = qname.substr(0, colon), local = qname.substr(colon + 1);
    if (prefix == "xml") return xmlname::make_ns_name(xmlname::xmlns_xml, local);
    auto p = ns.find(prefix);
    if (p == ns.end()) fail("undeclared prefix");
    return xmlname::make_ns_name(xmlname::uri_to_xmlns(p->second), local);
  }

  // Reads a start tag, adding its namespace declarations to `ns`; `closed`
  // tells whether the element closes itself.
  xml::element start_tag(scope& ns, bool& closed) {
    ++i;  // <
    const std::string qname = name();
    // Names are resolved after the whole tag is read, since a prefix may be used before the
    // attribute that declares it: in a:b a:c="" xmlns:a="u" both names wait for the last
    // attribute.
    std::vector<std::pair<std::string, std::string>> raw;
    for (;;) {
      skip_space();
      if (at("/>") || at(">")) break;
      std::string a = name();
      std::string v;
      if (at("=")) {
        ++i;
        const char q = s[i];
        if (q != '"' && q != '\'') fail("quote expected");
        const std::size_t end = s.find(q, i + 1);
        if (end == std::string_view::npos) fail("unclosed value");
        v = std::string(s.substr(i + 1, end - i - 1));
        i = end + 1;
      }
      if (!html && a == "xmlns") {
        ns[""] = v;
      } else if (!html && a.starts_with("xmlns:")) {
        ns[a.substr(6)] = v;
      }
      raw.emplace_back(std::move(a), std::move(v));
    }
    xml::element out{resolve(qname, ns, true), {}, {}};
    for (auto& [a, v] : raw) {
      // In XML a declaration has done its work in `ns` and is not kept as an attribute; in HTML it
      // stays as an ordinary one.
      if (!html && (a == "xmlns" || a.starts_with("xmlns:"))) continue;
      out.element_attrs.emplace_back(resolve(a, ns, false), v);
    }
    closed = at("/>");
    i += closed ? 2 : 1;
    return out;
  }

  // With its own stack of open elements: fixtures thousands of elements deep
  // must not run out of the thread's stack in a sanitizer build.
  xml::element element(scope ns) {
    struct open_element {
      xml::element e;
      scope ns;
    };
    bool closed = false;
    xml::element root = start_tag(ns, closed);
    if (closed) return root;
    std::vector<open_element> open;
    open.push_back({std::move(root), std::move(ns)});
    for (;;) {
      if (i >= s.size()) fail("unclosed element");
      // `top` dangles after a push_back or pop_back on `open`, so a branch that changes the stack
      // must not touch it afterwards.
      open_element& top = open.back();
      // The name in an end tag is not compared with the open element: any end tag closes the
      // innermost one.
      if (at("</")) {
        i = s.find('>', i);
        if (i == std::string_view::npos) fail("unclosed end tag");
        ++i;
        xml::element done = std::move(top.e);
        open.pop_back();
        if (open.empty()) return done;
        open.back().e.element_children.push_back(std::move(done));
      } else if (at("<!--")) {
        const std::size_t end = s.find("-->", i);
        if (end == std::string_view::npos) fail("unclosed comment");
        top.e.element_children.push_back(xml::comment{std::string(s.substr(i + 4, end - i - 4))});
        i = end + 3;
      } else if (at("<")) {
        // A copy, so that what a child declares is seen by its descendants but not by its
        // siblings.
        scope child_ns = top.ns;
        xml::element child = start_tag(child_ns, closed);
        if (closed)
          top.e.element_children.push_back(std::move(child));
        else
          open.push_back({std::move(child), std::move(child_ns)});
      } else {
        // With no further tag `end` is npos: the text takes the rest, i becomes npos, and the next
        // round reports the unclosed element.
        const std::size_t end = s.find('<', i);
        top.e.element_children.push_back(xml::text{std::string(s.substr(i, end - i))});
        i = end;
      }
    }
  }
};

void collect(const dom::parent_node& p, std::vector<dom::element_ref>& out) {
  // An element is stored before its children are visited, which gives document order.
  for (auto e = dom::first_element_child(p); e; e = dom::next_element_sibling(dom::child_node{e})) {
    out.push_back(e);
    collect(dom::parent_node{e}, out);
  }
}

}  // namespace

dom::document_ref make_tree(std::string_view markup, bool html) {
  reader r{markup, 0, html};
  r.skip_space();
  if (!r.at("<")) r.fail("root expected");
  xml::element root = r.element({});
  xml::document src{nullptr, std::nullopt, std::nullopt, {}, {}, std::move(root)};
  return dom::new_document(html ? doctype::doctype::html5 : doctype::doctype::xml,
                           html ? doctype::xmltype::xhtml : doctype::xmltype::xml, dom::default_doc_style_info(),
                           nullptr, src);
}

std::vector<dom::element_ref> all_elements(const dom::document_ref& doc) {
  std::vector<dom::element_ref> out;
  collect(dom::parent_node{doc}, out);
  return out;
}

dom::element_ref element_with(const dom::document_ref& doc, std::string_view name, std::string_view value) {
  for (const auto& e : all_elements(doc)) {
    // The first match in document order wins, and a miss throws below, so callers need no null
    // check.
    const std::string* v = dom::find_attribute_value(e, xmlname::make_name(name));
    if (v && *v == value) return e;
  }
  throw std::runtime_error("element_with: none with " + std::string(name) + "=" + std::string(value));
}

}  // namespace zelvar::test
