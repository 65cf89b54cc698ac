#pragma once
// WebP through libwebp and its demultiplexer: 8-bit RGB of the first frame
// with an unpremultiplied alpha plane, resolution and orientation from the
// EXIF chunk, the profile from the ICCP chunk. An animated file's first
// frame is composited on its canvas, so pixels and info always agree.
#include "base/result.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/locator.h"

namespace zelvar::image::webp {

// Both fail with "Could not load WebP file", or the input's own error.
result<image_info> read_webp_header(const input& in);
result<image> load_webp(const log::log& g, const resource::locator::locator& loc, const input& in,
                        get_icc_profile icc);

}  // namespace zelvar::image::webp
