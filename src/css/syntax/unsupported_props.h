#pragma once
// The two fixed lists of property names the program does not implement:
// ignored names are dropped without a word, unsupported ones are reported
// in a per-file summary instead of one line each. Matching is exact and
// case-sensitive and allocates nothing.
#include <string_view>

namespace zelvar::unsupported_props {

bool is_ignored_property(std::string_view name);
bool is_unsupported_property(std::string_view name);

}  // namespace zelvar::unsupported_props
