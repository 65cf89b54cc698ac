/*
 * Reads a tooltip value by trying its two keywords first and handing everything else to the
 * generated-text parser.
 */
#include "css/props/tooltip_props.h"

namespace zelvar::css::tooltip_props {

std::optional<spec_zelvar_tooltip> parse_spec_zelvar_tooltip(const value& v) {
  using S = spec_zelvar_tooltip;
  if (box::is_keyword(v, "none")) return S(S::computed{zelvar_tooltip(tooltip_none{})});
  if (box::is_keyword(v, "transparent")) return S(S::computed{zelvar_tooltip(tooltip_transparent{})});
  // A single value is viewed as a list of one, so both shapes share one path; the span borrows
  // from v.
  std::span<const value> items(&v, 1);
  if (auto l = box::list_items(v)) items = *l;
  auto pieces = content::parse_text_content_list(items);
  if (!pieces) return std::nullopt;
  return S(S::contents{std::move(*pieces)});
}

}  // namespace zelvar::css::tooltip_props
