/*
 * Converts single colours between RGB and CMYK by plain arithmetic, with black as the darkness all
 * three channels share.
 */
#include "image/naive_cmyk.h"

#include <algorithm>

namespace zelvar::naive_cmyk {

std::array<float, 3> cmyk_to_rgb(float c, float m, float y, float k) {
  auto channel = [k](float ink) { return 1 - std::min(1.0f, ink * (1 - k) + k); };
  return {channel(c), channel(m), channel(y)};
}

std::array<float, 4> rgb_to_cmyk(float r, float g, float b) {
  const float k = 1 - std::max({r, g, b});
  // Pure black would divide by zero below.
  if (1 - k <= 0) return {0, 0, 0, k};
  return {(1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k};
}

}  // namespace zelvar::naive_cmyk
