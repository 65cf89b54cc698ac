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
  if (auto n = v.get_if<css::values::number>()) return css::values::dimension{n->n, "px"};
  return v;
}

// SVG writes rect() edges as bare numbers of user units.
css::value clip_in_px(const css::value& v) {
  auto f = v.get_if<css::values::function>();
  if (!f || f->name != "rect") return v;
  css::values::function out{f->name, {}};
  if (f->args.size() == 4) {
    for (const auto& a : f->args) out.args.push_back(as_px(a));
    return out;
  }
  // The edges written with spaces only stand as one argument of four items.
  if (f->args.size() == 1)
    if (auto items = f->args[0].get_if<css::values::values>(); items && items->items.size() == 4) {
      css::values::values edges;
      for (const auto& a : items->items) edges.items.push_back(as_px(a));
      out.args.push_back(std::move(edges));
      return out;
    }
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
    if (xmlname::has_namespace(name)) continue;
    auto prop = string_to_prop_name(xmlname::local_name(name));
    // Custom properties are no presentation attributes.
    if (!prop || prop->id() == prop_custom) continue;
    if (is_shorthand(prop->id()) && prop->id() != prop_font_variant && prop->id() != prop_text_decoration) continue;
    auto v = css::parser::parse_value_string(base, text);
    if (!v) continue;
    out.push_back(hint(*prop, adjust(prop->id(), *v), css::origin::author));
  }
  return out;
}

std::optional<css::declaration> cell_padding_hint(const dom::element_ref& cell,
                                                  const resource::locator::locator& base) {
  auto table = dom::nearest_element_ancestor(cell, xmlname::xmlname_html_table);
  if (!table) return std::nullopt;
  const std::string* padding = dom::find_attribute_value(table, xmlname::xmlname_cellpadding);
  if (!padding) return std::nullopt;
  auto v = css::parser::parse_value_string(base, *padding);
  if (!v || !v->is<css::values::number>()) return std::nullopt;
  return hint(prop_padding, as_px(*v), css::origin::program);
}

css::declaration link_color_hint(const dom::element_ref& link, const resource::locator::locator& base) {
  if (auto body = dom::nearest_element_ancestor(link, xmlname::xmlname_html_body))
    if (const std::string* color = dom::find_attribute_value(body, xmlname::xmlname_link))
      if (auto v = css::parser::parse_value_string(base, *color)) return hint(prop_color, *v, css::origin::program);
  return hint(prop_color, css::values::ident{"blue"}, css::origin::program);
}

css::declarations element_hints(const dom::element_ref& e, const resource::locator::locator& base) {
  const auto name = dom::element_name(e);
  if (xmlname::namespace_of(name) == xmlname::xmlns_svg) {
    xml::attributes attrs;
    for (const auto& a : dom::element_attributes(e)) attrs.emplace_back(dom::attribute_name(a), dom::attribute_value(a));
    return presentation_attributes(base, attrs);
  }
  if (name == xmlname::xmlname_html_td || name == xmlname::xmlname_html_th) {
    if (auto h = cell_padding_hint(e, base)) return {*h};
    return {};
  }
  if (name == xmlname::xmlname_html_a && dom::find_attribute_value(e, xmlname::xmlname_href))
    return {link_color_hint(e, base)};
  return {};
}

}  // namespace zelvar::styledom::attr_hints
