#pragma once
// Division guards and white-space collapsing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvar::misc_util {

// Raises "division by zero: " + label when d is 0, -0 or NaN.
void check_divisor(std::string_view label, double d);

// n itself; raises "division by zero: " + label when it is 0.
std::int64_t check_int_divisor(std::int64_t n, std::string_view label);

// Collapses white space (tab, line feed, carriage return, space) into single
// spaces: a white-space character is dropped while `in_space` is set, else
// written as one space, and sets the flag; U+200B is dropped and clears the
// flag; any other character is written and clears the flag. Starting with
// the flag set drops leading white space. Gives the text and the final flag.
std::pair<std::u32string, bool> collapse_space(bool in_space, std::u32string_view chars);

// Leading and trailing white space gone, inner runs one space.
std::u32string normalize_space(std::u32string_view chars);

// collapse_space over UTF-8 text.
std::pair<std::string, bool> collapse_space_string(bool in_space, std::string_view text);

// collapse_space_string starting with the flag clear: a leading run of white
// space becomes one space.
std::string collapse_space_in_string(std::string_view text);

// True for "," and for U+0009 to U+000D and U+0020.
bool is_comma_or_space(char32_t c);

// The value of the first pair with the key.
template <class K, class V>
std::optional<V> search_maybe(const std::vector<std::pair<K, V>>& list, const K& key) {
  for (const auto& [k, v] : list)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace zelvar::misc_util
