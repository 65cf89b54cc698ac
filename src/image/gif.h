#pragma once
// GIF through GIFLIB: the first frame only, at its own size, as an indexed
// image with its colour table and transparent index. Reading stops after
// that frame, so later frames cost nothing.
#include "base/result.h"
#include "image/image.h"

namespace zelvar::image::gif {

// Both fail with "Could not load GIF file".
result<image_info> read_gif_header(const input& in);
result<image> load_gif(const input& in);

}  // namespace zelvar::image::gif
