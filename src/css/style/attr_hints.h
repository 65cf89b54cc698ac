#pragma once
// Style carried by attributes: the presentation attributes of SVG elements,
// the cell padding an HTML table gives its cells and the colour an HTML body
// gives its links. Hints are ordinary declarations, so the cascade ranks them
// like any other: SVG presentation attributes as author declarations of
// specificity zero, the HTML hints at the program origin, below every sheet.
// Every hint is not important and has index 0. An attribute or value that
// does not qualify is skipped without a message.
#include <optional>
#include <string>

#include "css/syntax/css.h"
#include "resource/locator.h"
#include "xml/dom.h"
#include "xml/xml.h"

namespace zelvar::styledom::attr_hints {

// The declarations of an SVG element's attributes named like CSS longhands
// (and font-variant and text-decoration), in attribute order; attributes in a
// namespace, other shorthands and values that do not parse give nothing.
css::declarations presentation_attributes(const resource::locator::locator& base, const xml::attributes& attrs);

// "padding" of the nearest enclosing XHTML table's plain-number cellpadding,
// in px; nothing for any other value or without a table.
std::optional<css::declaration> cell_padding_hint(const dom::element_ref& cell, const resource::locator::locator& base);
// "color" of the nearest enclosing XHTML body's link attribute, or "blue".
css::declaration link_color_hint(const dom::element_ref& link, const resource::locator::locator& base);

// The hints of one element: SVG elements get their presentation attributes,
// XHTML td and th their table's padding, XHTML a with href its link colour;
// other elements none.
css::declarations element_hints(const dom::element_ref& e, const resource::locator::locator& base);

// What the hints read above an element: the link attribute of the nearest
// XHTML body at or above it and the cellpadding attribute of the nearest
// XHTML table at or above it, each null without that element or attribute.
// A walk carries them from parent to child, so that no link or cell climbs
// a deep tree to find its body or table.
struct enclosing_attributes {
  const std::string* body_link = nullptr;
  const std::string* table_cellpadding = nullptr;
};
// Found by climbing from the element.
enclosing_attributes enclosing_of(const dom::element_ref& e);
// A child's from its parent's, without climbing.
enclosing_attributes enclosing_of_child(const enclosing_attributes& parent, const dom::element_ref& child);
// element_hints with what lies above the element given.
css::declarations element_hints(const dom::element_ref& e, const resource::locator::locator& base,
                                const enclosing_attributes& enclosing);

}  // namespace zelvar::styledom::attr_hints
