#pragma once
// The eight orientations an image file can ask for (EXIF and the like), as
// matrices on the unit square the image is painted into. They act before the
// placement matrix, so a turned image still fills the same rectangle. The
// raster renderer and the PDF painters share this one table.
#include <optional>

#include "css/props/box_overflow.h"
#include "geom/matrix.h"
#include "image/image.h"

namespace zelvar::writepdf::image_options {

// The matrix of the flags, whatever the element asks.
matrix::matrix flags_matrix(const ::zelvar::image::image_orientation_flags& flags);
// The flags, only under `image-orientation: from-image` and when the file
// has them.
std::optional<::zelvar::image::image_orientation_flags> orientation_flags(const ::zelvar::image::image_info& info,
                                                                          css::box::image_orientation o);
std::optional<matrix::matrix> orientation_matrix(const ::zelvar::image::image_info& info,
                                                 css::box::image_orientation o);

}  // namespace zelvar::writepdf::image_options
