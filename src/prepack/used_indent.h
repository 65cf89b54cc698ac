#pragma once
// A paragraph's text indent and the sides of a line: the part of a box's
// used values that line breaking reads, kept apart from the rest so that the
// breakers need not see backgrounds and borders.
#include <compare>
#include <cstdint>

namespace zelvar::used_style {

// On the first line (indent) or on every line but the first (hanging),
// amount in points.
enum class indent_type : std::uint8_t { indent, hanging };
struct used_indent {
  // Qualified in full: inside this namespace the record `used_style` would
  // shadow the namespace's own name.
  ::zelvar::used_style::indent_type indent_type = ::zelvar::used_style::indent_type::indent;
  double indent_amount = 0;
  friend bool operator==(const used_indent& a, const used_indent& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const used_indent& a, const used_indent& b);
};
enum class start_or_end : std::uint8_t { start, end };

}  // namespace zelvar::used_style
