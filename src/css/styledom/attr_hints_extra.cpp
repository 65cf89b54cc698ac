/*
 * Rebuilds for one element what the tree walk would have carried down to it: parent style, root
 * font size, place and ancestor filter. computed_property_value gathers the document's sheets,
 * indexes their rules and hands the index to style_from_root, which climbs to the topmost element
 * and styles the chain downwards. The index and the declarations cache live for one call only.
 */
#include "css/styledom/attr_hints_extra.h"

#include <vector>

#include "css/format/format_props.h"
#include "css/props/propnames.h"
#include "css/styledom/attr_hints.h"
#include "css/styledom/gather.h"

namespace zelvar::styledom::attr_hints_extra {

style_and_root_font_size style_from_root(const log::log& g, const resource::loader::loader& loader,
                                         const prules::prules& index, bool use_author_style,
                                         const dom::element_ref& e) {
  // The chain from the topmost element down to `e`.
  std::vector<dom::element_ref> chain{e};
  for (;;) {
    const dom::maybe_parent_node up = dom::element_parent(chain.back());
    const auto* p = std::get_if<dom::element_ref>(&up);
    if (p == nullptr) break;
    chain.push_back(*p);
  }
  const css::page_size_info page = attr_hints::document_page_size_info(dom::document_of_element(e));
  css::warnings::warnings dropped;
  attr_hints::own_declarations_cache cache;
  css::style::spec_style parent = css::style::root_spec_style({});
  double rfs = css::style::initial_style()->font_size.value;
  attr_hints::element_place place = attr_hints::place_of(chain.back());
  // The chain holds at least `e`, so the loop below runs at least once and sets this.
  css::style::style_ptr style;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) place = attr_hints::child_place(place, *it);
    style = attr_hints::style_element_at(g, loader, index, use_author_style, page, parent, *it, place, rfs, dropped, &cache)
                .style;
    // The topmost element is computed against the initial font size, and its result then replaces
    // it. With an initial size of 10 and a root rule giving 20, the root's own computation gets 10
    // and its descendants get 20.
    if (it == chain.rbegin()) rfs = style->font_size.value;
    parent = css::style::spec_style_without_props(css::style::parent_yes{style});
    dropped.clear();
    // The cache's rule lookup rejects descendant and child rules whose
    // ancestors its filter does not hold: the chain goes in as it is walked.
    cache.ancestors.push(*it);
  }
  return {style, rfs};
}

std::optional<std::string> computed_property_value(const log::log& g, const resource::loader::loader& loader,
                                                   const dom::element_ref& e, std::string_view property) {
  // Looked up first, so an unknown name costs no sheet loading.
  const auto name = css::propnames::string_to_prop_name(property);
  if (!name) return std::nullopt;
  const dom::document_ref doc = dom::document_of_element(e);
  auto env = gather_style_sheets(g, loader, doc);
  if (!env) {
    log::error(g, log::internal{}, env.message());
    return std::nullopt;
  }
  const prules::prules index = prules::build(env->rules);
  const auto found = style_from_root(g, loader, index, dom::document_style_info(doc).use_author_style, e);
  return css::format_props::computed_value_text(*found.style, *name);
}

}  // namespace zelvar::styledom::attr_hints_extra
