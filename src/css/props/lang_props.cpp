#include "css/props/lang_props.h"

namespace zelvar::css::lang_props {

std::optional<zelvar_lang> parse_zelvar_lang(const value& v) {
  auto id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  if (id->name == "auto") return zelvar_lang(zelvar_lang_auto{});
  auto tag = language_tag::from_string(id->name);  // refuses the empty identifier
  if (!tag) return std::nullopt;
  return zelvar_lang(zelvar_lang_override{std::move(*tag)});
}

bool equal_zelvar_lang(const zelvar_lang& a, const zelvar_lang& b) { return a == b; }

std::weak_ordering compare_zelvar_lang(const zelvar_lang& a, const zelvar_lang& b) { return a <=> b; }

}  // namespace zelvar::css::lang_props
