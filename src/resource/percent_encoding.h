#pragma once
// Escaping of file-name segments when file URLs are built from paths.
#include <string>
#include <string_view>

namespace zelvar::percent_encoding {

// Every byte outside ASCII letters, digits and !$&'()*+,-.:;=@_~ becomes
// "%XX" with upper-case digits ("/" and "%" are escaped too).
std::string percent_encode(std::string_view text);

}  // namespace zelvar::percent_encoding
