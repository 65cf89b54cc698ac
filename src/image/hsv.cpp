/*
 * Converts colours between HSV and RGB by the six 60-degree sectors of the hue circle; each
 * direction clamps its own input.
 */
#include "image/hsv.h"

#include <algorithm>
#include <cmath>

namespace zelvar::hsv {

std::array<float, 3> hsv_to_rgb(float h, float s, float v) {
  h = std::fmod(h, 360.0f);
  // fmod keeps the sign of its argument: -30 stays -30 here and becomes 330.
  if (h < 0) h += 360;
  s = std::clamp(s, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  const float chroma = v * s;
  const float d = h / 60;
  // Hue 90 gives d = 1.5, so x is half the chroma.
  const float x = chroma * (1 - std::fabs(std::fmod(d, 2.0f) - 1));
  std::array<float, 3> rgb;
  if (d < 1) rgb = {chroma, x, 0};
  else if (d < 2) rgb = {x, chroma, 0};
  else if (d < 3) rgb = {0, chroma, x};
  else if (d < 4) rgb = {0, x, chroma};
  else if (d < 5) rgb = {x, 0, chroma};
  else rgb = {chroma, 0, x};
  for (float& c : rgb) c += v - chroma;
  return rgb;
}

std::array<float, 3> rgb_to_hsv(float r, float g, float b) {
  r = std::clamp(r, 0.0f, 1.0f);
  g = std::clamp(g, 0.0f, 1.0f);
  b = std::clamp(b, 0.0f, 1.0f);
  const float max = std::max({r, g, b}), min = std::min({r, g, b});
  const float delta = max - min;
  float hue = 0;
  // Greys have no hue; skipping them avoids dividing by zero and leaves 0.
  if (delta > 0) {
    if (r == max) hue = (g - b) / delta;
    else if (g == max) hue = (b - r) / delta + 2;
    else hue = (r - g) / delta + 4;
    hue = std::fmod(hue * 60, 360.0f);
    if (hue < 0) hue += 360;
  }
  return {hue, max == 0 ? 0 : delta / max, max};
}

}  // namespace zelvar::hsv
