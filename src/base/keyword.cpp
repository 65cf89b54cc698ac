/*
 * Changes ASCII case by byte range, without consulting the locale; other bytes, those of
 * multi-byte UTF-8 characters included, stay as they are.
 */
#include "base/keyword.h"

namespace zelvar::keyword {

std::string ascii_lower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string ascii_upper(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  // Lowering keeps the length, and the loop below relies on equal sizes to index b.
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace zelvar::keyword
