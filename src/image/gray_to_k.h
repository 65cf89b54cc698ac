#pragma once
// For one CMYK destination profile, the black ink that reproduces each
// sRGB gray level at equal lightness (black-point compensation on both
// sides), so that converted grays print with K alone.
#include <array>
#include <optional>

#include "image/lcms.h"

namespace zelvar::gray_to_k {

// Entry j: the K amount (0..1) for the 8-bit sRGB gray level j.
using gray_to_k = std::array<float, 256>;

// Nothing when the profile's K ramp is not usable (not monotonic, say).
std::optional<gray_to_k> make_gray_to_k(const lcms::profile& srgb, const lcms::profile& cmyk);
float lookup(const gray_to_k& table, float gray);

}  // namespace zelvar::gray_to_k
