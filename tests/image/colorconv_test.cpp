#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fixture.h"
#include "image/colorconv.h"
#include "image/icc_files.h"
#include "image/icc_profiles.h"

namespace zelvar {
namespace {

using namespace pdf::color;

struct conversion {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  icc_cache::icc_cache cache =
      icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  ~conversion() { resource::loader::free(loader); }
  result<colorconv::colorconv> to(const lcms::profile& dest) {
    auto t = colorconv::make_colorconv(log.handle, loader, cache, dest,
                                       color_conversion::rendering_intent::relative_colorimetric_bpc);
    if (!t) return t.err();
    return colorconv::colorconv{colorconv::colorconv_option::colorconv_opt_normal,
                                colorconv::dest_profile_not_embedded{device_rgb{}}, dest,
                                color_conversion::rendering_intent::relative_colorimetric_bpc, *t};
  }
};

lcms::profile cmyk_profile() {
  return *lcms::open_profile_from_file(std::string(ZELVAR_SOURCE_ICC) + "/ISOcoated_v2_300_bas.icc");
}

TEST(Colorconv, DestinationsAndRefusals) {
  conversion c;
  auto lab = lcms::open_profile_from_file("/usr/share/color/icc/ITULab.icc");
  if (lab) {
    auto refused = c.to(*lab);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message(), "unsupported color_space_lab");
  }
  auto gray = c.to(*lcms::open_profile_from_memory(icc_profiles::gray()));
  ASSERT_TRUE(gray) << gray.message();
  EXPECT_TRUE(std::holds_alternative<colorconv::to_gray>(gray->colorconv_transforms));
  auto white = colorconv::convert_pdf_color(*gray, rgb{1, 1, 1});
  EXPECT_EQ(white, (color{converted_color{components_gray{1.0}}}));
  EXPECT_EQ(colorconv::simple_dest(*gray), colorconv::simple_colorconv_dest::dest_profile_not_embedded);
  EXPECT_EQ(colorconv::rendering_intent_to_lcms(color_conversion::rendering_intent::perceptual_bpc),
            (std::pair{lcms::rendering_intent::intent_perceptual, lcms::flags_bpc_no_cache}));
}

TEST(Colorconv, CmykDestination) {
  conversion c;
  auto cmyk = c.to(cmyk_profile());
  ASSERT_TRUE(cmyk) << cmyk.message();
  // CMYK passes unchanged, not even clamped; gray becomes pure K.
  EXPECT_EQ(colorconv::convert_pdf_color(*cmyk, pdf::color::cmyk{0.2, 0, 0, 1.5}),
            (color{converted_color{components_cmyk{0.2, 0, 0, 1.5}}}));
  const auto& table = std::get<colorconv::to_cmyk>(cmyk->colorconv_transforms).gray_to_k;
  EXPECT_EQ(colorconv::convert_pdf_color(*cmyk, gray{pdf::number::of_float(0.5)}),
            (color{converted_color{components_cmyk{0, 0, 0, table[128]}}}));
  EXPECT_EQ(colorconv::convert_pdf_color(*cmyk, pattern{"P1"}), (color{pattern{"P1"}}));
  EXPECT_EQ(colorconv::convert_palette(*cmyk, 1, bytes::from_string(std::string(3, '\xff'))).length(), 4);
  EXPECT_THROW(colorconv::convert_palette(*cmyk, 2, bytes::from_string("12345")), std::out_of_range);
}

TEST(Colorconv, RgbDestinationClampsCmyk) {
  conversion c;
  auto to_srgb = c.to(*lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled()));
  ASSERT_TRUE(to_srgb);
  // Out-of-range CMYK enters the transform clamped: 1.5 is full black.
  EXPECT_EQ(colorconv::convert_pdf_color(*to_srgb, pdf::color::cmyk{0.2, 0, 0, 1.5}),
            colorconv::convert_pdf_color(*to_srgb, pdf::color::cmyk{0.2, 0, 0, 1.0}));
}

}  // namespace
}  // namespace zelvar
