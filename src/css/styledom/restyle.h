#pragma once
// What later stages ask of an element that is already styled: its
// computation context (box preparation and paragraph packing compute
// pseudo-element and first-line styles with it), the root font size and the
// page size its document resolves against, and the restyling of a subtree
// from the declarations stored on it, which SVG uses for cloned content.
//
// The root font size is always that of the document's root element, even
// for a detached clone, so that rem means one thing in a whole document;
// when the root itself is restyled, its new size.
// Restyling walks with its own stack and overwrites only the styles; the
// stored declarations stay.
#include "css/props/spec_style.h"
#include "css/style/compute_style.h"
#include "xml/dom.h"

namespace zelvar::styledom {

css::style::compute_style::compute_style_context element_style_context(const dom::element_ref& e);

// The stored font size of the root element of the element's document (of
// the topmost element above it when the document has none), or the initial
// font size when that is not styled yet.
double root_font_size(const dom::element_ref& e);
// The page size information of the element's document.
css::page_size_info page_size_info(const dom::element_ref& e);

// Recomputes and stores the styles of the subtree of `e` under `parent`
// from the declarations stored on each element.
void restyle_subtree(const css::style::spec_style& parent, const dom::element_ref& e);

// A deep copy of `e` in its document, restyled under `parent`'s stored
// style (under the initial style when `parent` is empty or unstyled).
dom::element_ref clone_and_restyle(const dom::maybe_element& parent, const dom::element_ref& e);

}  // namespace zelvar::styledom
