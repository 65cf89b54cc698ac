/*
 * Both public functions run the same loop, which checks the sizes, allocates the output once and
 * writes it pixel by pixel, either copying the gray into each channel or inverting it into the
 * last one.
 */
#include "image/expand_gray.h"

#include <string>

namespace zelvar::expand_gray {

namespace {

result<bytes::bytes> expand(int bits, int width, int height, const bytes::bytes& gray, int channels, bool to_k) {
  const int64_t sample = bits == 16 ? 2 : 1;
  const int64_t pixels = int64_t{width} * height;
  // Pixels are bounded first, so the product with channels and sample size can't overflow 64 bits.
  if (width < 0 || height < 0 || pixels > 2147483647 || pixels * channels * sample > 2147483647)
    return make_error("image too large");
  // Surplus input bytes are ignored; zero pixels give an empty result.
  if (int64_t{gray.length()} < pixels * sample) return make_error("image data too short");
  bytes::bytes out = bytes::allocate(pixels * channels * sample);
  uint8_t* o = out.fill_data();
  const uint8_t* g = gray.data();
  for (int64_t i = 0; i < pixels; ++i) {
    uint8_t* px = o + i * channels * sample;
    const uint8_t* v = g + i * sample;
    if (to_k) {
      for (int64_t k = 0; k < 3 * sample; ++k) px[k] = 0;
      // Inverting byte by byte equals 65535 - v for 16-bit samples in either byte order: 0x1234
      // becomes 0xEDCB.
      for (int64_t k = 0; k < sample; ++k) px[3 * sample + k] = static_cast<uint8_t>(255 - v[k]);
    } else {
      for (int c = 0; c < channels; ++c)
        for (int64_t k = 0; k < sample; ++k) px[c * sample + k] = v[k];
    }
  }
  return out;
}

}  // namespace

result<bytes::bytes> gray_to_cmyk(int bits, int width, int height, const bytes::bytes& gray) {
  return expand(bits, width, height, gray, 4, true);
}

result<bytes::bytes> gray_to_rgb(int bits, int width, int height, const bytes::bytes& gray) {
  return expand(bits, width, height, gray, 3, false);
}

}  // namespace zelvar::expand_gray
