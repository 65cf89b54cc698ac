#pragma once
// Option keywords are matched after lowering ASCII capitals only, so that
// "PNG" and "png" agree while other characters keep their bytes.
#include <string>
#include <string_view>

namespace zelvar::keyword {

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace zelvar::keyword
