#pragma once
// A colour as content streams set it: device colours, a pattern or a
// separation by resource name, or components already converted to the
// document's target. Compared by alternative, then fields.
#include <compare>
#include <string>
#include <variant>
#include <vector>

#include "geom/real.h"
#include "pdf/pdf.h"

namespace zelvar::pdf::color {

using geom::real;

struct rgb {
  real r, g, b;
  friend bool operator==(const rgb&, const rgb&) = default;
  friend auto operator<=>(const rgb&, const rgb&) = default;
};
struct cmyk {
  real c, m, y, k;
  friend bool operator==(const cmyk&, const cmyk&) = default;
  friend auto operator<=>(const cmyk&, const cmyk&) = default;
};
struct gray {
  pdf::number level;
  friend bool operator==(const gray&, const gray&) = default;
  friend auto operator<=>(const gray&, const gray&) = default;
};
// Names the pattern resource.
struct pattern {
  std::string name;
  friend bool operator==(const pattern&, const pattern&) = default;
  friend auto operator<=>(const pattern&, const pattern&) = default;
};
struct separation {
  std::string name;
  real tint;
  friend bool operator==(const separation&, const separation&) = default;
  friend auto operator<=>(const separation&, const separation&) = default;
};
struct converted_color {
  std::vector<real> components;
  friend bool operator==(const converted_color&, const converted_color&) = default;
  friend auto operator<=>(const converted_color&, const converted_color&) = default;
};

using color = std::variant<rgb, cmyk, gray, pattern, separation, converted_color>;

}  // namespace zelvar::pdf::color
