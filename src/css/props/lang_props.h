#pragma once
// "zelvar-lang": a style sheet's override of an element's language. The tag
// is held lower-cased and not checked against any grammar; only the exact
// keyword "auto" means no override. Nothing here needs computing.
#include <compare>
#include <optional>

#include "css/syntax/css.h"
#include "css/syntax/one_of.h"
#include "unicode/language_tag.h"

namespace zelvar::css::lang_props {

using zelvar_lang_auto = keyword_alt<struct zelvar_lang_auto_tag>;
struct zelvar_lang_override {
  language_tag::language_tag tag;
  friend bool operator==(const zelvar_lang_override&, const zelvar_lang_override&) = default;
  friend auto operator<=>(const zelvar_lang_override&, const zelvar_lang_override&) = default;
};
struct zelvar_lang : one_of<zelvar_lang_auto, zelvar_lang_override> {
  using one_of::one_of;
};
using spec_zelvar_lang = zelvar_lang;

std::optional<zelvar_lang> parse_zelvar_lang(const value& v);
bool equal_zelvar_lang(const zelvar_lang& a, const zelvar_lang& b);
// No override first; overrides by the bytes of their tags.
std::weak_ordering compare_zelvar_lang(const zelvar_lang& a, const zelvar_lang& b);

}  // namespace zelvar::css::lang_props
