/*
 * Supplies the property dispatcher as the parser for element declarations and moves the weighted
 * results into a style's property list. Each push goes to the front, so declarations fed in
 * ascending weight leave the heaviest first.
 */
#include "css/props/pdecls.h"

namespace zelvar::css::pdecls {

double weight_of(const specific& s, const declaration& d) {
  return declaration_weight(origin_priority(d.origin, d.important), s, d.index);
}

std::optional<pdeclaration<>> make_pdeclaration(const specific& s, const declaration& d) {
  return make_pdeclaration<property::property>(property::parse_property, s, d);
}

pdeclarations<> select_and_sort(const specific& s, const declarations& decls) {
  return select_and_sort<property::property>(property::parse_property, s, decls);
}

void push_property(const property::property& p, style::property_list& list) {
  if (const auto* c = p.get_if<property::compound>()) {
    // The mutual recursion also unpacks a compound held inside a compound. Pushing {a, b} onto [x]
    // gives [b, a, x].
    flatten_properties(c->list, list);
    return;
  }
  list.push_front(p);
}

void flatten_properties(const property::properties& props, style::property_list& list) {
  for (const auto& p : props) push_property(p, list);
}

void push_pdeclaration(const pdeclaration<>& d, style::property_list& list) { push_property(d.decl, list); }

style::spec_style add_to_spec_style(const pdeclarations<>& decls, style::spec_style s) {
  for (const auto& d : decls) push_pdeclaration(d, s.spec_style_props);
  return s;
}

}  // namespace zelvar::css::pdecls
