/*
 * Builds a style's language text on each call; the caller owns the string.
 */
#include "pack/costs/style_access.h"

namespace zelvar::style_access {

std::string lang_string(const css::style::style& s) {
  return s.zelvar_lang_value ? language_tag::to_string(*s.zelvar_lang_value) : std::string();
}

}  // namespace zelvar::style_access
