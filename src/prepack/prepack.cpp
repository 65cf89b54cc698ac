/*
 * Orders declaration lists, names content kinds, and links blocks back to their elements and
 * styles. Style computation for pseudo-elements and first lines goes through one path, which
 * gathers its context from the element and its document on every call and then hands the
 * declarations to the style computer.
 */
#include "prepack/prepack.h"

#include <algorithm>
#include <optional>

#include "css/props/pdecls.h"
#include "css/style/compute_style.h"
#include "unicode/language_tag.h"

namespace zelvar::prepack {

std::weak_ordering operator<=>(const pdecls_value& a, const pdecls_value& b) {
  // Equal handles, two null ones included, settle the order without reading the lists. A null list
  // sorts before a present one, so both are non-null when dereferenced below.
  if (a.list == b.list) return std::weak_ordering::equivalent;
  if (!a.list || !b.list) return a.list ? std::weak_ordering::greater : std::weak_ordering::less;
  return std::compare_weak_order_fallback(*a.list, *b.list);
}

element_origin origin_of_element(const dom::element_ref& e) {
  return element_origin_alt::element_origin{element_stuff{element_info_alt::element{element_key{e}}}};
}

// The pointer refers to what the origin holds, so it must not outlive it; null means the origin is
// of another kind.
const element_stuff* origin_stuff(const element_origin& o) {
  const auto* e = std::get_if<element_origin_alt::element_origin>(&o);
  return e ? &*e->stuff : nullptr;
}

const char* bcontent_name(const bcontent& c) {
  static const char* const names[] = {
      "blocks",   "flex",           "flex_row",         "resolved_flex_row",        "flex_col",
      "computed_flex_col", "flex_rows", "computed_flex_rows", "para", "table_anony_box",
      "computed_table_anony_box", "computed_table", "list_item", "svg", "image", "form_control"};
  // This checks the count, not the order: names must follow the variant's alternatives, so index
  // 12 has to be "list_item".
  static_assert(std::size(names) == std::variant_size_v<bcontent::variant>);
  return names[c.index()];
}

css::style::style_ptr element_info_style(const element_info& info) {
  if (const auto* e = std::get_if<element_info_alt::element>(&info)) return dom::element_style(e->value.element);
  // Anything but an element must be a pseudo-element here, or std::get throws.
  return std::get<element_info_alt::pseudo_element>(info).value->pseudo_element_style.ptr();
}

namespace {

// The root element's computed font size, for rem; the initial size before
// the root is styled.
double root_font_size_of(const dom::element_ref& e) {
  dom::maybe_element root = dom::maybe_document_element(dom::document_of_element(e));
  const dom::style_ref s = root ? dom::element_style(root) : nullptr;
  // A document without a root element gets the initial size too.
  return (s ? s : css::style::initial_style())->font_size.value;
}

}  // namespace

css::style::style_ptr compute_element_style(const dom::element_ref& e, const css::style::spec_style& specified) {
  // The context the element's own style was computed in: its document's
  // page, the root's font size, its base, attributes and language.
  css::style::compute_style::compute_style_context ctx;
  const dom::page_size_ref page = dom::page_size_info(dom::document_of_element(e));
  // Without a page size the default applies; a missing base or language leaves the context's own
  // initial value.
  ctx.context_page_size_info = page ? *page : css::default_page_size_info();
  ctx.context_root_font_size = root_font_size_of(e);
  if (const dom::locator_ref base = dom::element_base_locator(e)) ctx.context_base = *base;
  ctx.context_attrs = dom::element_attribute_pairs(e);
  if (const auto lang = dom::element_lang(e)) ctx.context_lang = language_tag::from_string(*lang);
  return css::style::compute_style::compute_style(ctx, specified);
}

}  // namespace zelvar::prepack
