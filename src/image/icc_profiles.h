#pragma once
// The three profiles the program carries inside itself: a gray profile
// with the sRGB tone curve, linear RGB with the sRGB primaries, and sRGB.
#include "base/bytes.h"

namespace zelvar::icc_profiles {

const bytes::bytes& gray();
const bytes::bytes& linear_rgb();
const bytes::bytes& srgb_black_scaled();

}  // namespace zelvar::icc_profiles
