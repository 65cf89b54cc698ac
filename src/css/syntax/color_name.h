#pragma once
// The name of a custom colour that an @zelvar-color rule defines, kept
// exactly as written; names compare byte by byte.
#include <compare>
#include <string>

namespace zelvar::color_name {

struct color_name {
  std::string name;
  friend bool operator==(const color_name&, const color_name&) = default;
  friend std::strong_ordering operator<=>(const color_name& a, const color_name& b) {
    return a.name.compare(b.name) <=> 0;
  }
};

}  // namespace zelvar::color_name
