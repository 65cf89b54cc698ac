#pragma once
// PNG through libpng. The header reader reads the chunks before the image
// data only; the decoder gives 8-bit samples (16-bit files keep their high
// byte), a separate alpha plane with fully transparent pixels made white,
// and the embedded ICC profile or the cHRM/gAMA pair. Each call owns its
// library structures, so threads decode side by side without a lock.
#include <string>
#include <variant>

#include "base/result.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/locator.h"

namespace zelvar::image::png {

struct png_source_locator {
  resource::locator::locator loc;
};
struct png_source_font {
  std::string family;
};
// What warnings name: the image file, or the font whose glyph is decoded.
using png_source = std::variant<png_source_locator, png_source_font>;

// Both fail with "Could not load PNG file".
result<image_info> read_png_header(const input& in);
result<image> load_png(const log::log& g, const png_source& source, const input& in, get_icc_profile icc);

}  // namespace zelvar::image::png
