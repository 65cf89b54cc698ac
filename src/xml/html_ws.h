#pragma once
// HTML's own white space, and the collapsing of white space used for the text
// of form options and fields.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvar::html_ws {

// What the collapsed text so far ends with.
enum class preceding_state : std::uint8_t { empty = 0, not_empty = 1, collapsed_ws = 2 };

// Tab, line feed, form feed, carriage return and space; not vertical tab.
bool is_html_space(char32_t c);

// The strings' text joined, with leading and trailing white space dropped and
// every inner run of white space made one space. Strings that meet without
// white space between them join without a space. Bytes that are not valid
// UTF-8 become U+FFFD.
std::string collapse_space(const std::vector<std::string>& strings);

}  // namespace zelvar::html_ws
