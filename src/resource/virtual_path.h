#pragma once
// The two kinds of file path passed around: a path as the user or a URL named
// it, and the path actually opened once the loader's file root is applied.
// Keeping them apart stops an unmapped name from being opened by mistake.
#include <compare>
#include <string>

namespace zelvar::virtual_path {

struct virtual_path {
  std::string text;
  friend bool operator==(const virtual_path&, const virtual_path&) = default;
  friend auto operator<=>(const virtual_path&, const virtual_path&) = default;
};

struct physical_path {
  std::string text;
  friend bool operator==(const physical_path&, const physical_path&) = default;
  friend auto operator<=>(const physical_path&, const physical_path&) = default;
};

}  // namespace zelvar::virtual_path
