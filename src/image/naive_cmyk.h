#pragma once
// RGB and CMYK converted into each other without profiles (components 0..1).
#include <array>

namespace zelvar::naive_cmyk {

std::array<float, 3> cmyk_to_rgb(float c, float m, float y, float k);
std::array<float, 4> rgb_to_cmyk(float r, float g, float b);

}  // namespace zelvar::naive_cmyk
