// The orientation matrices: each of the eight turns the unit square the
// image is painted into onto itself (or the image would leave its box), no
// two are alike, and they apply only under from-image to files that have
// an orientation.
#include "writepdf/image_options.h"

#include <gtest/gtest.h>

#include <set>

namespace zelvar::writepdf::image_options {
namespace {

TEST(ImageOrientation, EveryMatrixKeepsTheUnitSquare) {
  std::set<matrix::matrix> seen;
  for (int bits = 0; bits < 8; ++bits) {
    const ::zelvar::image::image_orientation_flags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    const matrix::matrix m = flags_matrix(f);
    std::set<std::pair<double, double>> corners;
    for (const auto& p : matrix::transform_rect_corners(m, {0, 0}, {1, 1})) corners.insert({p.x, p.y});
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})) << bits;
    seen.insert(m);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(ImageOrientation, OnlyFromImageAndOnlyWithFlags) {
  ::zelvar::image::image_info turned;
  turned.image_orientation = ::zelvar::image::image_orientation_flags{true, false, false};
  const ::zelvar::image::image_info plain;
  EXPECT_EQ(orientation_matrix(turned, css::box::image_orientation::from_image), (matrix::matrix{-1, 0, 0, 1, 1, 0}));
  EXPECT_FALSE(orientation_matrix(turned, css::box::image_orientation::none));
  EXPECT_FALSE(orientation_matrix(plain, css::box::image_orientation::from_image));
}

}  // namespace
}  // namespace zelvar::writepdf::image_options
