#pragma once
// Gray samples widened to CMYK (all in K) or RGB, in the same depth.
#include "base/bytes.h"
#include "base/result.h"

namespace zelvar::expand_gray {

// "image too large" when a size does not fit a signed 32-bit integer.
result<bytes::bytes> gray_to_cmyk(int bits, int width, int height, const bytes::bytes& gray);
result<bytes::bytes> gray_to_rgb(int bits, int width, int height, const bytes::bytes& gray);

}  // namespace zelvar::expand_gray
