/*
 * Recomputes the styles of elements that already carry declarations, and gives later stages the
 * context such a computation needs. The context joins the document's page size, the root font size
 * and the element's place in the tree. The subtree walk computes styles on the way down, passing
 * them on through its own stack, and stores them on the way back up.
 */
#include "css/styledom/restyle.h"

#include <vector>

#include "css/props/pdecls.h"
#include "css/style/style.h"
#include "css/styledom/attr_hints.h"

namespace zelvar::styledom {

namespace {

using attr_hints::element_place;

// A document without a document element can still hold detached trees. Then the topmost node above
// `e` serves if it is an element, else that node's first element child, so the result can be
// empty.
dom::element_ref root_element_of(const dom::element_ref& e) {
  if (auto root = dom::maybe_document_element(dom::document_of_element(e))) return root;
  const dom::parent_node top = dom::root_parent(e);
  if (const auto* el = std::get_if<dom::element_ref>(&top)) return *el;
  return dom::first_element_child(top);
}

}  // namespace

double root_font_size(const dom::element_ref& e) {
  const dom::element_ref root = root_element_of(e);
  const dom::style_ref s = root ? dom::element_style(root) : nullptr;
  return (s ? s : css::style::initial_style())->font_size.value;
}

css::page_size_info page_size_info(const dom::element_ref& e) {
  return attr_hints::document_page_size_info(dom::document_of_element(e));
}

css::style::compute_style::compute_style_context element_style_context(const dom::element_ref& e) {
  return attr_hints::context_of(page_size_info(e), root_font_size(e), attr_hints::place_of(e), e);
}

// Expects `parent` to hold no properties of the element's own, only what it inherits from; the
// stored declarations are added to it.
void restyle_subtree(const css::style::spec_style& parent, const dom::element_ref& e) {
  // What every element of the subtree shares, found once.
  const css::page_size_info page = page_size_info(e);
  double rfs = root_font_size(e);
  const auto restyled = [&](const dom::element_ref& el, const element_place& place,
                            const css::style::spec_style& above) {
    const dom::pdecls_ref own = dom::element_pdecls(el);
    // An element with no stored declarations is computed from the inherited part alone.
    css::style::spec_style s = own ? css::pdecls::add_to_spec_style(own->list, above) : above;
    return css::style::compute_style::compute_style(attr_hints::context_of(page, rfs, place, el), s);
  };
  struct frame {
    dom::element_ref element;
    element_place place;
    css::style::style_ptr style;
    dom::maybe_element next_child;
  };
  std::vector<frame> stack;
  {
    element_place place = attr_hints::place_of(e);
    auto s = restyled(e, place, parent);
    // A restyled root gives its descendants its new font size for rem, not
    // the one stored before, as the first styling did.
    if (e == root_element_of(e)) rfs = s->font_size.value;
    stack.push_back(frame{e, std::move(place), std::move(s), dom::first_element_child(e)});
  }
  while (!stack.empty()) {
    // The reference `top` dies when push_back reallocates the stack. Everything needed from it is
    // therefore read before the push, and the loop starts over right after.
    frame& top = stack.back();
    if (top.next_child) {
      dom::element_ref child = std::move(top.next_child);
      // The parent's frame is moved on to the next sibling before the child is pushed, so the walk
      // resumes there once the child's subtree is done.
      top.next_child = dom::next_element_sibling(child);
      element_place place = attr_hints::child_place(top.place, child);
      auto s = restyled(child, place, css::style::spec_style_without_props(css::style::parent_yes{top.style}));
      dom::maybe_element first = dom::first_element_child(child);
      stack.push_back(frame{std::move(child), std::move(place), std::move(s), std::move(first)});
      continue;
    }
    // A style is stored only after the whole subtree below is finished. Until then the element
    // still shows its old style, which is why children inherit from the frame's style and not from
    // the stored one.
    dom::set_element_style(top.element, top.style);
    stack.pop_back();
  }
}

dom::element_ref clone_and_restyle(const dom::maybe_element& parent, const dom::element_ref& e) {
  dom::element_ref clone = dom::clone_element(true, e);
  // The clone is not inserted under `parent`; the parent only lends its style.
  dom::style_ref above = parent ? dom::element_style(parent) : nullptr;
  if (!above) above = css::style::initial_style();
  restyle_subtree(css::style::spec_style_without_props(css::style::parent_yes{above}), clone);
  return clone;
}

}  // namespace zelvar::styledom
