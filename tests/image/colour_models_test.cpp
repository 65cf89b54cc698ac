/*
 * Checks the plain CMYK and HSV formulas against values worked out by hand, and the table that
 * maps gray to K ink through two ICC profiles. Computed colours are compared within a small
 * tolerance; table lookups must match an entry exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/gray_to_k.h"
#include "image/hsv.h"
#include "image/icc_profiles.h"
#include "image/lcms.h"
#include "image/naive_cmyk.h"
#include "support/testdata.h"

namespace zelvar {
namespace {

template <size_t N>
void expect_near(const std::array<float, N>& got, const std::array<float, N>& want) {
  for (size_t i = 0; i < N; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "component " << i;
}

TEST(ColourModels, NaiveCmykAndHsv) {
  expect_near(naive_cmyk::rgb_to_cmyk(0, 0, 0), {0, 0, 0, 1});
  // K is 1 - max(1, 0.5, 0) = 0, so the other inks are just 1 - r, 1 - g and 1 - b.
  expect_near(naive_cmyk::rgb_to_cmyk(1, 0.5f, 0), {0, 0.5f, 1, 0});
  expect_near(naive_cmyk::cmyk_to_rgb(0.5f, 0, 0, 0.5f), {0.25f, 0.5f, 0.5f});
  // Hue wraps, so -60 means 300, magenta; in the next case saturation 2 is cut to 1.
  expect_near(hsv::hsv_to_rgb(-60, 1, 1), {1, 0, 1});
  expect_near(hsv::hsv_to_rgb(120, 2, 0.5f), {0, 0.5f, 0});
  expect_near(hsv::rgb_to_hsv(0.5f, 0.5f, 0.5f), {0, 0, 0.5f});
  expect_near(hsv::rgb_to_hsv(1, 0, 1), {300, 1, 1});
  // Round trips through every sector.
  for (float h = 0; h < 360; h += 37) {
    auto rgb = hsv::hsv_to_rgb(h, 0.6f, 0.8f);
    expect_near(hsv::rgb_to_hsv(rgb[0], rgb[1], rgb[2]), {h, 0.6f, 0.8f});
  }
}

TEST(GrayToK, RampThroughTheCmykProfile) {
  auto srgb = lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled());
  auto cmyk = lcms::open_profile_from_file(std::string(ZELVAR_SOURCE_ICC) + "/ISOcoated_v2_300_bas.icc");
  ASSERT_TRUE(srgb && cmyk);
  auto table = gray_to_k::make_gray_to_k(*srgb, *cmyk);
  ASSERT_TRUE(table);
  // Black takes full ink, white none, and darker grays never take less.
  EXPECT_NEAR((*table)[0], 1.0f, 0.01f);
  EXPECT_NEAR((*table)[255], 0.0f, 0.01f);
  for (size_t j = 1; j < 256; ++j) EXPECT_LE((*table)[j], (*table)[j - 1] + 1e-6f) << j;
  // Values outside 0 to 1 use the end entries, and 0.5, at 127.5 on the 0 to 255 scale, uses entry
  // 128.
  EXPECT_EQ(gray_to_k::lookup(*table, -0.2f), (*table)[0]);
  EXPECT_EQ(gray_to_k::lookup(*table, 1.3f), (*table)[255]);
  EXPECT_EQ(gray_to_k::lookup(*table, 0.5f), (*table)[128]);
  // A destination that is not CMYK gives no table.
  EXPECT_FALSE(gray_to_k::make_gray_to_k(*srgb, *srgb));
}

}  // namespace
}  // namespace zelvar
