#pragma once
// "zelvar-tooltip": the text a PDF viewer shows when the pointer rests on an
// element's boxes, made of the same generated-text pieces as "content";
// "transparent" (no tooltip of its own) and "none" are distinct values.
#include <optional>
#include <vector>

#include "css/props/content.h"

namespace zelvar::css::tooltip_props {

using tooltip_transparent = keyword_alt<struct tooltip_transparent_tag>;
using tooltip_none = keyword_alt<struct tooltip_none_tag>;
template <class Item>
struct tooltip_pieces {
  std::vector<Item> pieces;
  friend bool operator==(const tooltip_pieces&, const tooltip_pieces&) = default;
  friend auto operator<=>(const tooltip_pieces&, const tooltip_pieces&) = default;
};
using tooltip_contents = tooltip_pieces<content::text_content>;
struct zelvar_tooltip : one_of<tooltip_transparent, tooltip_none, tooltip_contents> {
  using one_of::one_of;
};

using spec_tooltip_contents = tooltip_pieces<content::spec_text_content>;
struct spec_zelvar_tooltip : one_of<box::computed_alt<zelvar_tooltip>, spec_tooltip_contents> {
  using computed = box::computed_alt<zelvar_tooltip>;
  using contents = spec_tooltip_contents;
  using one_of::one_of;
};

// "none", "transparent", or one or more generated-text pieces separated by
// spaces (a comma makes the value invalid).
std::optional<spec_zelvar_tooltip> parse_spec_zelvar_tooltip(const value& v);

}  // namespace zelvar::css::tooltip_props
