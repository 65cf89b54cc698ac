#pragma once
// The token test of the structure tree.
#include <string_view>

namespace zelvar::html_nospace {

// True when the string is non-empty and holds no HTML white space.
bool has_no_html_space(std::string_view s);

}  // namespace zelvar::html_nospace
