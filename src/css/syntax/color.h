#pragma once
// A computed CSS colour: sRGB components and alpha, each in 0..1.
#include <compare>

#include "geom/real.h"

namespace zelvar::css::color {

struct color {
  geom::real r, g, b, alpha = 1;
  friend bool operator==(const color&, const color&) = default;
  friend auto operator<=>(const color&, const color&) = default;
};

}  // namespace zelvar::css::color
