#pragma once
// The eight EXIF orientations as matrices on an image's unit square, applied
// before the matrix that places the square on the page. Page painting and
// the raster renderer turn images the same way through here. Pure
// functions.
#include <optional>

#include "css/props/box.h"
#include "geom/matrix.h"
#include "image/image.h"

namespace zelvar::writepdf::image_options {

// The flags when `image-orientation` is from-image and the image has them.
std::optional<::zelvar::image::image_orientation_flags> orientation_flags(const ::zelvar::image::image_info& info,
                                                                css::box::image_orientation o);
matrix::matrix flags_matrix(const ::zelvar::image::image_orientation_flags& f);
std::optional<matrix::matrix> orientation_matrix(const ::zelvar::image::image_info& info, css::box::image_orientation o);

}  // namespace zelvar::writepdf::image_options
