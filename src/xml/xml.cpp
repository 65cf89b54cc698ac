#include "xml/xml.h"

#include "resource/locator.h"

#include <functional>
#include <string_view>

namespace zelvar::xml {

xml::~xml() {
  element* e = std::get_if<element>(this);
  if (!e || e->element_children.empty()) return;
  // The work list holds lists of children. Before a list is dropped, the
  // lists of its elements are taken out, so each node is released without
  // descending; leaves are never moved.
  std::vector<std::vector<xml>> work;
  work.push_back(std::move(e->element_children));
  while (!work.empty()) {
    std::vector<xml> children = std::move(work.back());
    work.pop_back();
    for (xml& child : children)
      if (element* c = std::get_if<element>(&child); c && !c->element_children.empty())
        work.push_back(std::move(c->element_children));
  }
}

element::element(xmlname::xmlname name) : element(std::move(name), {}, {}) {}

element::element(xmlname::xmlname name, attributes attrs) : element(std::move(name), std::move(attrs), {}) {}

element::element(xmlname::xmlname name, attributes attrs, std::vector<xml> children)
    : element_name(name), element_attrs(std::move(attrs)), element_children(std::move(children)) {}

element::element(const element& o) : element_name(o.element_name), element_attrs(o.element_attrs) {
  // Each copied element gets its children's room reserved before any child
  // is added, so the addresses kept in the work list stay valid.
  std::vector<std::pair<const element*, element*>> work{{&o, this}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    to->element_children.reserve(from->element_children.size());
    for (const xml& child : from->element_children) {
      if (const element* e = child.as_element()) {
        to->element_children.emplace_back(element(e->element_name, e->element_attrs));
        work.emplace_back(e, &std::get<element>(to->element_children.back()));
      } else {
        to->element_children.push_back(child);
      }
    }
  }
}

element& element::operator=(const element& o) {
  if (this != &o) *this = element(o);
  return *this;
}

bool element::operator==(const element& o) const {
  // Equality needs no order of visits: any difference anywhere decides.
  std::vector<std::pair<const element*, const element*>> work{{this, &o}};
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    if (a == b) continue;
    if (a->element_name != b->element_name || a->element_attrs != b->element_attrs ||
        a->element_children.size() != b->element_children.size())
      return false;
    for (std::size_t i = 0; i < a->element_children.size(); ++i) {
      const xml& x = a->element_children[i];
      const xml& y = b->element_children[i];
      if (x.index() != y.index()) return false;
      if (const element* e = x.as_element())
        work.emplace_back(e, y.as_element());
      else if (const text* t = x.as_text()) {
        if (*t != *y.as_text()) return false;
      } else if (*x.as_comment() != *y.as_comment()) {
        return false;
      }
    }
  }
  return true;
}

std::strong_ordering element::operator<=>(const element& o) const {
  // The order of the field-by-field definition: name, attributes, then the
  // children as a sequence, each child element in full before its next
  // sibling; the first difference decides.
  auto heads = [](const element& a, const element& b) -> std::strong_ordering {
    if (auto c = a.element_name <=> b.element_name; c != 0) return c;
    return a.element_attrs <=> b.element_attrs;
  };
  if (this == &o) return std::strong_ordering::equal;
  if (auto c = heads(*this, o); c != 0) return c;
  struct frame {
    const element* a;
    const element* b;
    std::size_t next;
  };
  std::vector<frame> stack{{this, &o, 0}};
  while (!stack.empty()) {
    frame& f = stack.back();
    const auto& as = f.a->element_children;
    const auto& bs = f.b->element_children;
    if (f.next == as.size() || f.next == bs.size()) {
      if (auto c = as.size() <=> bs.size(); c != 0) return c;
      stack.pop_back();
      continue;
    }
    const xml& x = as[f.next];
    const xml& y = bs[f.next];
    ++f.next;
    if (auto c = x.index() <=> y.index(); c != 0) return c;
    if (const element* e = x.as_element()) {
      const element* other = y.as_element();
      if (e == other) continue;
      if (auto c = heads(*e, *other); c != 0) return c;
      stack.push_back({e, other, 0});
    } else if (const text* t = x.as_text()) {
      if (auto c = *t <=> *y.as_text(); c != 0) return c;
    } else if (auto c = *x.as_comment() <=> *y.as_comment(); c != 0) {
      return c;
    }
  }
  return std::strong_ordering::equal;
}

std::strong_ordering xml::operator<=>(const xml& o) const {
  return static_cast<const variant&>(*this) <=> static_cast<const variant&>(o);
}

std::strong_ordering compare_locators(const locator_ref& a, const locator_ref& b) {
  if (a == b) return std::strong_ordering::equal;
  if (!a || !b) return a ? std::strong_ordering::greater : std::strong_ordering::less;
  auto c = *a <=> *b;
  if (c < 0) return std::strong_ordering::less;
  if (c > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

bool document::operator==(const document& o) const { return (*this <=> o) == 0; }

std::strong_ordering document::operator<=>(const document& o) const {
  if (this == &o) return std::strong_ordering::equal;
  if (auto c = compare_locators(doc_url, o.doc_url); c != 0) return c;
  if (auto c = doctype_public <=> o.doctype_public; c != 0) return c;
  if (auto c = doctype_system <=> o.doctype_system; c != 0) return c;
  if (auto c = doc_pi <=> o.doc_pi; c != 0) return c;
  if (auto c = doc_ns_map <=> o.doc_ns_map; c != 0) return c;
  return doc_root <=> o.doc_root;
}

static bool is_blank(std::string_view s) {
  return s.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

result<std::vector<element>> child_elements(const std::vector<xml>& nodes) {
  std::vector<element> out;
  for (const auto& n : nodes) {
    if (const auto* e = n.as_element()) {
      out.push_back(*e);
    } else if (const auto* t = n.as_text()) {
      if (!is_blank(t->value)) return make_error("unexpected text among child elements");
    }
  }
  return out;
}

bool all_comments(const std::vector<xml>& nodes) {
  for (const auto& n : nodes)
    if (!n.as_comment()) return false;
  return true;
}

}  // namespace zelvar::xml
