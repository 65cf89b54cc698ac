#pragma once
// Small readings of a computed style that several line-breaking stages share.
#include <string>

#include "css/style/style.h"

namespace zelvar::style_access {

// The style's language tag as text, or "" when it has none.
std::string lang_string(const css::style::style& s);

}  // namespace zelvar::style_access
