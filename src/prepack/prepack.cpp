#include "prepack/prepack.h"

#include "css/props/pdecls.h"

namespace zelvar::prepack {

std::weak_ordering operator<=>(const pdecls_value& a, const pdecls_value& b) {
  if (a.list == b.list) return std::weak_ordering::equivalent;
  if (!a.list || !b.list) return a.list ? std::weak_ordering::greater : std::weak_ordering::less;
  return std::compare_weak_order_fallback(*a.list, *b.list);
}

element_origin origin_of_element(const dom::element_ref& e) {
  return element_origin_alt::element_origin{element_stuff{element_info_alt::element{element_key{e}}}};
}

const element_stuff* origin_stuff(const element_origin& o) {
  const auto* e = std::get_if<element_origin_alt::element_origin>(&o);
  return e ? &*e->stuff : nullptr;
}

const char* bcontent_name(const bcontent& c) {
  static const char* const names[] = {
      "blocks",   "flex",           "flex_row",         "resolved_flex_row",        "flex_col",
      "computed_flex_col", "flex_rows", "computed_flex_rows", "para", "table_anony_box",
      "computed_table_anony_box", "computed_table", "list_item", "svg", "image", "form_control"};
  static_assert(std::size(names) == std::variant_size_v<bcontent::variant>);
  return names[c.index()];
}

css::style::style_ptr element_info_style(const element_info& info) {
  if (const auto* e = std::get_if<element_info_alt::element>(&info)) return dom::element_style(e->value.element);
  return std::get<element_info_alt::pseudo_element>(info).value->pseudo_element_style.ptr();
}

}  // namespace zelvar::prepack
