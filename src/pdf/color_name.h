#pragma once
// The name of a custom colour (a separation), as the style sheets name it.
// The content-stream writer keeps the names its stream uses and writes each
// as a PDF name, which is also the colour space's resource name.
#include <compare>
#include <string>

namespace zelvar::color_name {

struct color_name {
  std::string text;
  friend auto operator<=>(const color_name&, const color_name&) = default;
};

}  // namespace zelvar::color_name
