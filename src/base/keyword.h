#pragma once
// Option keywords are matched after lowering ASCII capitals only, so that
// "PNG" and "png" agree while other characters keep their bytes.
#include <string>
#include <string_view>

namespace zelvar::keyword {

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// Equal once ASCII capitals are lowered; no copy.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace zelvar::keyword
