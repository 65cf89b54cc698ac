#include "xml/xml.h"

#include "resource/locator.h"

#include <functional>
#include <string_view>

namespace zelvar::xml {

xml::~xml() {
  element* e = std::get_if<element>(this);
  if (!e || e->element_children.empty()) return;
  std::vector<xml> work = std::move(e->element_children);
  e->element_children.clear();
  while (!work.empty()) {
    xml last = std::move(work.back());
    work.pop_back();
    if (element* child = std::get_if<element>(&last)) {
      for (auto& grandchild : child->element_children) work.push_back(std::move(grandchild));
      child->element_children.clear();
    }
  }
}

bool element::operator==(const element& o) const {
  if (this == &o) return true;
  return element_name == o.element_name && element_attrs == o.element_attrs &&
         element_children == o.element_children;
}

std::strong_ordering element::operator<=>(const element& o) const {
  if (this == &o) return std::strong_ordering::equal;
  if (auto c = element_name <=> o.element_name; c != 0) return c;
  if (auto c = element_attrs <=> o.element_attrs; c != 0) return c;
  return element_children <=> o.element_children;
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
