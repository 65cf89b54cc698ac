#pragma once
// JPEG through libjpeg-turbo: header reading into the description the image
// model keeps, pass-through of the file, decoding to 8-bit samples,
// encoding, and lossless recoding of progressive files as sequential ones.
// Every call owns its library objects (no lock; threads run side by side).
// Data that ends early is an error, never padded with a made-up end.
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "image/image.h"
#include "log/log.h"
#include "pdf/bulkio.h"
#include "resource/locator.h"

namespace zelvar::image::jpeg {

// Errors are "Could not load JPEG file".
result<image_jpeg_desc> read_jpeg_header(const log::log& g, const resource::locator::locator& loc, const input& in,
                                         get_icc_profile icc);
result<image> load_jpeg_passthrough(const input& in, const image_jpeg_desc& desc);
result<image> load_jpeg_pixels(const input& in, const image_jpeg_desc& desc);

// Rows of `components` samples of `bits` (8, or 16 big-endian: the high byte
// is kept); with `bgrx` and 3 components, 32-bit pixels B, G, R, unused.
// Densities in dots per inch are written when both are positive; an ICC
// profile that does not fit one marker is left out.
bool encode_jpeg(int width, int height, int64_t stride, int components, int bits, bool bgrx, int x_density,
                 int y_density, int quality, const uint8_t* pixels, const bytes::bytes& icc_profile,
                 bulkio::buffer::bulkio_buffer& out);
// Error "could not compress to JPEG".
result<bytes::bytes> compress_pixels_to_jpeg(int width, int height, int components, int bits,
                                             const std::optional<dpi>& resolution, int quality,
                                             const bytes::bytes& pixels);
// A progressive JPEG coded sequentially without loss, or nothing.
std::optional<bytes::bytes> recode_progressive_jpeg(const bytes::bytes& jpeg);

}  // namespace zelvar::image::jpeg
