#pragma once
// Whether the images painted inside an SVG mask have a PDF luminosity equal
// to their SVG luminance: true exactly for gray pixels (red = green = blue),
// so a mask of gray images can be a plain luminosity soft mask. Every pixel
// is looked at; the first coloured one decides.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gir/gir.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::writepdf::image_luminosity {

enum class svg_pdf_luminosity : std::uint8_t {
  svg_and_pdf_luminosity_match = 0,
  svg_and_pdf_luminosity_do_not_match = 1,
};

struct loader_context {
  const log::log& g;
  const resource::loader::loader& l;
};

// Without a loader an image from a file cannot be looked at and does not match.
svg_pdf_luminosity images_luminosity(const std::optional<loader_context>& c,
                                     const std::vector<gir::image_xobject>& images);
bool image_is_gray(const ::zelvar::image::image& img);

}  // namespace zelvar::writepdf::image_luminosity
