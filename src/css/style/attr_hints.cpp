/*
 * Builds CSS declarations from attribute text in two steps: the text is parsed as a bare CSS
 * value, then numbers are turned into pixels where the property calls for it. element_hints picks
 * the path by element name, sending SVG elements through presentation_attributes and HTML cells
 * and links through the body and table attributes around them. Those attributes come either from a
 * climb (enclosing_of) or from the parent's result during a walk (enclosing_of_child), and both
 * ways agree. They travel as raw pointers, so the attribute strings must outlive every
 * enclosing_attributes that refers to them.
 */
#include "css/style/attr_hints.h"

#include "css/props/propnames.h"
#include "css/syntax/parse_values.h"

namespace zelvar::styledom::attr_hints {
namespace {

using namespace css::propnames;

css::declaration hint(css::propnames::prop_name name, css::value v, css::origin origin) {
  return css::declaration{std::move(name), std::move(v), origin, false, 0};
}

// A plain number as the same number of CSS pixels; anything else as it is.
css::value as_px(const css::value& v) {
  // Only a unitless number changes: 12 becomes 12px, while 1.5em, 80% or a keyword passes through.
  if (auto n = v.get_if<css::values::number>()) return css::values::dimension{n->n, "px"};
  return v;
}

// SVG writes rect() edges as bare numbers of user units.
css::value clip_in_px(const css::value& v) {
  auto f = v.get_if<css::values::function>();
  if (!f || f->name != "rect") return v;
  css::values::function out{f->name, {}};
  // The comma form: rect(1, auto, 3, 4) becomes rect(1px, auto, 3px, 4px), since as_px leaves the
  // keyword alone.
  if (f->args.size() == 4) {
    for (const auto& a : f->args) out.args.push_back(as_px(a));
    return out;
  }
  // The edges written with spaces only stand as one argument of four items.
  if (f->args.size() == 1)
    if (auto items = f->args[0].get_if<css::values::values>(); items && items->items.size() == 4) {
      // The four edges go back as one space-separated argument, so the function keeps the shape in
      // which it was written.
      css::values::values edges;
      for (const auto& a : items->items) edges.items.push_back(as_px(a));
      out.args.push_back(std::move(edges));
      return out;
    }
  // With any other number of edges the value is handed on untouched rather than converted in part.
  return v;
}

css::value adjust(prop_id id, const css::value& v) {
  switch (id) {
    case prop_font_size:
    case prop_letter_spacing:
    case prop_word_spacing: return as_px(v);
    case prop_clip: return clip_in_px(v);
    case prop_overflow:
      if (auto i = v.get_if<css::values::ident>(); i && i->name == "auto") return css::values::ident{"visible"};
      return v;
    default: return v;
  }
}

}  // namespace

css::declarations presentation_attributes(const resource::locator::locator& base, const xml::attributes& attrs) {
  css::declarations out;
  for (const auto& [name, text] : attrs) {
    // Tested before the local name is looked up; otherwise a prefixed attribute whose local name
    // is "color" would count as the property.
    if (xmlname::has_namespace(name)) continue;
    auto prop = string_to_prop_name(xmlname::local_name(name));
    // Custom properties are no presentation attributes.
    if (!prop || prop->id() == prop_custom) continue;
    if (is_shorthand(prop->id()) && prop->id() != prop_font_variant && prop->id() != prop_text_decoration) continue;
    // The parser is not told the property, so a value that parses here may still be one the
    // property does not accept.
    auto v = css::parser::parse_value_string(base, text);
    if (!v) continue;
    out.push_back(hint(*prop, adjust(prop->id(), *v), css::origin::author));
  }
  return out;
}

namespace {

// A null pointer stands for both no table and no attribute. "5" gives padding 5px; "5%" and "5px"
// are not plain numbers and give nothing.
std::optional<css::declaration> padding_hint(const std::string* padding, const resource::locator::locator& base) {
  if (!padding) return std::nullopt;
  auto v = css::parser::parse_value_string(base, *padding);
  if (!v || !v->is<css::values::number>()) return std::nullopt;
  return hint(prop_padding, as_px(*v), css::origin::program);
}

// Unlike padding_hint this yields a declaration in every case: a missing attribute and one that
// fails to parse both end at blue.
css::declaration link_hint(const std::string* color, const resource::locator::locator& base) {
  if (color)
    if (auto v = css::parser::parse_value_string(base, *color)) return hint(prop_color, *v, css::origin::program);
  return hint(prop_color, css::values::ident{"blue"}, css::origin::program);
}

const std::string* attribute_at(const dom::maybe_element& e, xmlname::xmlname name) {
  return e ? dom::find_attribute_value(e, name) : nullptr;
}

}  // namespace

// The nearest table is chosen first and its attribute read second, so a cell in an inner table
// without cellpadding gets nothing, even when an outer table has one.
std::optional<css::declaration> cell_padding_hint(const dom::element_ref& cell,
                                                  const resource::locator::locator& base) {
  return padding_hint(attribute_at(dom::nearest_element_ancestor(cell, xmlname::xmlname_html_table),
                                   xmlname::xmlname_cellpadding),
                      base);
}

css::declaration link_color_hint(const dom::element_ref& link, const resource::locator::locator& base) {
  return link_hint(attribute_at(dom::nearest_element_ancestor(link, xmlname::xmlname_html_body), xmlname::xmlname_link),
                   base);
}

enclosing_attributes enclosing_of(const dom::element_ref& e) {
  // The element itself is tested first because nearest_element_ancestor is relied on only for what
  // lies above it. For a table this yields its own cellpadding, which its children must inherit.
  const auto at_or_above = [&](xmlname::xmlname name) {
    return dom::element_name(e) == name ? dom::maybe_element(e) : dom::nearest_element_ancestor(e, name);
  };
  return {attribute_at(at_or_above(xmlname::xmlname_html_body), xmlname::xmlname_link),
          attribute_at(at_or_above(xmlname::xmlname_html_table), xmlname::xmlname_cellpadding)};
}

// A body or table overwrites the inherited pointer even with null. An inner table without
// cellpadding thus hides the outer one's, just as climbing would. `parent` must belong to the
// child's actual parent, or be empty for a root.
enclosing_attributes enclosing_of_child(const enclosing_attributes& parent, const dom::element_ref& child) {
  enclosing_attributes out = parent;
  const auto name = dom::element_name(child);
  if (name == xmlname::xmlname_html_body)
    out.body_link = dom::find_attribute_value(child, xmlname::xmlname_link);
  else if (name == xmlname::xmlname_html_table)
    out.table_cellpadding = dom::find_attribute_value(child, xmlname::xmlname_cellpadding);
  return out;
}

css::declarations element_hints(const dom::element_ref& e, const resource::locator::locator& base) {
  return element_hints(e, base, enclosing_of(e));
}

css::declarations element_hints(const dom::element_ref& e, const resource::locator::locator& base,
                                const enclosing_attributes& enclosing) {
  const auto name = dom::element_name(e);
  // This branch takes the whole SVG namespace, so an SVG link never reaches the HTML link colour
  // below.
  if (xmlname::namespace_of(name) == xmlname::xmlns_svg) {
    xml::attributes attrs;
    for (const auto& a : dom::element_attributes(e)) attrs.emplace_back(dom::attribute_name(a), dom::attribute_value(a));
    return presentation_attributes(base, attrs);
  }
  // A cell is no table and a link no body: what is at or above them is
  // what is above them.
  if (name == xmlname::xmlname_html_td || name == xmlname::xmlname_html_th) {
    if (auto h = padding_hint(enclosing.table_cellpadding, base)) return {*h};
    return {};
  }
  if (name == xmlname::xmlname_html_a && dom::find_attribute_value(e, xmlname::xmlname_href))
    return {link_hint(enclosing.body_link, base)};
  return {};
}

}  // namespace zelvar::styledom::attr_hints
