/*
 * Picks one of eight matrices from an image's orientation flags, or gives none when from-image is
 * not set or the image has no flags.
 */
#include "paint/image_options.h"

namespace zelvar::writepdf::image_options {

std::optional<::zelvar::image::image_orientation_flags> orientation_flags(const ::zelvar::image::image_info& info,
                                                                css::box::image_orientation o) {
  if (o != css::box::image_orientation::from_image) return std::nullopt;
  return info.image_orientation;
}

matrix::matrix flags_matrix(const ::zelvar::image::image_orientation_flags& f) {
  // Indexed by transpose, rotate_180, flip_horiz.
  static const matrix::matrix table[8] = {
      {1, 0, 0, 1, 0, 0},   {-1, 0, 0, 1, 1, 0},  {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1},
      {0, -1, -1, 0, 1, 1}, {0, -1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, 1, 0},
  };
  // The flags add up to the index: rotate_180 with flip_horiz is 2 + 1 = 3, the entry that keeps x
  // and sends y to 1 - y.
  return table[(f.transpose ? 4 : 0) + (f.rotate_180 ? 2 : 0) + (f.flip_horiz ? 1 : 0)];
}

std::optional<matrix::matrix> orientation_matrix(const ::zelvar::image::image_info& info, css::box::image_orientation o) {
  if (auto f = orientation_flags(info, o)) return flags_matrix(*f);
  return std::nullopt;
}

}  // namespace zelvar::writepdf::image_options
