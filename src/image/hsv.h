#pragma once
// HSV and RGB: hue in degrees, everything else 0..1; inputs out of range
// are brought into it rather than refused.
#include <array>

namespace zelvar::hsv {

std::array<float, 3> hsv_to_rgb(float h, float s, float v);
std::array<float, 3> rgb_to_hsv(float r, float g, float b);

}  // namespace zelvar::hsv
