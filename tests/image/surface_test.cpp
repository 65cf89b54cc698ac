/*
 * Draws tiny images onto ARGB surfaces and checks exact pixel values, then splits surfaces back
 * into colour and alpha. Each test owns a setup, which holds the log, the loader and the ICC cache
 * that drawing needs, and builds its input with make() and b8(). Unsupported buffers are expected
 * as returned errors, a wrong size as an exception. Expected colours for the CMYK paths are
 * computed with a separate lcms transform instead of being written down.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "image/icc_cache.h"
#include "image/icc_files.h"
#include "image/image_surface.h"
#include "image/lcms.h"

namespace zelvar {
namespace {

namespace is = image_surface;

// The member order matters: the loader is made from the log's handle, and the cache's initializer
// uses the loader. The destructor's body frees the loader while the log and the cache still exist.
struct setup {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  icc_cache::icc_cache cache;
  explicit setup(std::optional<resource::locator::locator> intent = std::nullopt)
      : cache(icc_cache::init_icc_cache(intent, std::nullopt, icc_files::fallback_cmyk_profile_file(loader))) {}
  ~setup() { resource::loader::free(loader); }
  result<std::unique_ptr<is::surface>> draw(const image::image& im) {
    return is::draw_image_surface(is::argb_kind{}, log.handle, loader, cache, im);
  }
};

image::image make(int w, int h, image::image_color_components cc, image::image_buffer colour,
                  std::optional<image::image_buffer> alpha = std::nullopt,
                  image::image_polarity polarity = image::image_polarity::image_polarity_normal) {
  // The alpha flag is read before alpha is moved from, which holds because braced initializers are
  // evaluated left to right.
  image::image im{image::image_info{w, h, image::dpi_unknown{}, std::nullopt, cc, alpha.has_value()},
                  image::image_data_normal{polarity, std::move(colour), std::move(alpha), std::nullopt}};
  return im;
}

image::image_buffer b8(const std::string& s) { return image::image_buffer_8_bit{bytes::from_string(s)}; }

uint32_t pixel(is::surface& s, int x, int y) {
  auto px = s.pixels();
  // The stride counts 32-bit pixels, not bytes, and may exceed the width.
  return px.data[size_t(y) * size_t(px.stride) + size_t(x)];
}

TEST(ImageSurface, PremultipliesAndSplitsBack) {
  setup t;
  auto drawn = t.draw(make(1, 1, image::image_color_components::image_color_components_rgb,
                           b8(std::string("\xc8\x64\x00", 3)), b8("\x80")));
  ASSERT_TRUE(drawn) << drawn.message();
  // With alpha 0x80 = 128, red is 200 * 128 / 255 = 100.4, stored as 0x64, and green is 100 * 128
  // / 255 = 50.2, stored as 0x32.
  EXPECT_EQ(pixel(**drawn, 0, 0), 0x80643200u);
  auto split = is::split_argb_surface(is::argb_surface_of(**drawn));
  ASSERT_TRUE(split);
  const auto& data = std::get<image::image_data_normal>(split->image_data);
  // Splitting doesn't restore the input exactly: 100 * 255 / 128 = 199.2 gives 0xC7 where 0xC8
  // went in, and 50 * 255 / 128 = 99.6 is cut down to 0x63. The explicit length keeps the zero
  // byte, which would otherwise end the literal.
  EXPECT_EQ(std::get<image::image_buffer_8_bit>(data.image_data_buffer).data.view(), std::string("\xc7\x63\x00", 3));
  EXPECT_EQ(std::get<image::image_buffer_8_bit>(*data.image_data_alpha).data.view(), "\x80");

  // A surface with no transparency must yield no alpha buffer at all, and its colours are tagged
  // as sRGB.
  auto opaque = is::split_argb_surface(argb_surface::argb_surface{1, 1, 1, {0xFF102030u}});
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(std::get<image::image_data_normal>(opaque->image_data).image_data_alpha);
  EXPECT_TRUE(std::holds_alternative<image::icc_profile_srgb>(
      *std::get<image::image_data_normal>(opaque->image_data).image_data_icc_profile));
}

TEST(ImageSurface, PlainPaths) {
  setup t;
  using cc = image::image_color_components;
  const auto inverted = image::image_polarity::image_polarity_inverted;
  // 1-bit and 8-bit gray, inverted: a clear bit and a 0 are white.
  auto bits = t.draw(make(2, 1, cc::image_color_components_gray, image::image_buffer_1_bit{bytes::from_string("\x40")},
                          std::nullopt, inverted));
  ASSERT_TRUE(bits);
  // 0x40 is binary 01000000 and the highest bit is the leftmost pixel, so pixel 0 is clear and
  // pixel 1 is set.
  EXPECT_EQ(pixel(**bits, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(**bits, 1, 0), 0xFF000000u);
  auto gray = t.draw(make(1, 1, cc::image_color_components_gray, b8(std::string(1, '\0')), std::nullopt, inverted));
  ASSERT_TRUE(gray);
  EXPECT_EQ(pixel(**gray, 0, 0), 0xFFFFFFFFu);

  // Indexed: an index beyond the palette is black, the transparent one clear.
  image::image_data_indexed data;
  data.indexed.image_indexed_colors = 2;
  // Two colours of three bytes each: index 0 is 102030, index 1 is 405060. The mask names index 1
  // as transparent, so its colour must not show; index 5 lies outside the palette.
  data.indexed.image_indexed_palette = bytes::from_string("\x10\x20\x30\x40\x50\x60");
  data.indexed.image_indexed_mask = 1;
  data.indices = b8(std::string("\x00\x05\x01", 3));
  // Supplying an alpha buffer sets the alpha flag in the image info; the normal image data made
  // here is replaced by the indexed data on the next line.
  image::image indexed = make(3, 1, cc::image_color_components_rgb, b8(""), b8(""));
  indexed.image_data = data;
  auto pal = t.draw(indexed);
  ASSERT_TRUE(pal);
  EXPECT_EQ(pixel(**pal, 0, 0), 0xFF102030u);
  EXPECT_EQ(pixel(**pal, 1, 0), 0xFF000000u);
  EXPECT_EQ(pixel(**pal, 2, 0), 0x00000000u);
}

TEST(ImageSurface, Refusals) {
  setup t;
  using cc = image::image_color_components;
  EXPECT_EQ(t.draw(make(1, 1, cc::image_color_components_cmyk, image::image_buffer_1_bit{bytes::from_string("\x80")}))
                .message(),
            "unsupported color buffer (1-bit CMYK)");
  EXPECT_EQ(t.draw(make(1, 1, cc::image_color_components_rgb, image::image_buffer_jpeg{bytes::from_string("j")}))
                .message(),
            "invalid color buffer (jpeg)");
  // The buffer holds 2 * 2 * 3 = 12 bytes, so it suits the image itself, and the refusal comes
  // from the requested size of 1 and 2.
  const auto im = make(2, 2, cc::image_color_components_rgb, b8(std::string(12, 'x')));
  EXPECT_THROW((void)is::draw_image_surface_sized(is::argb_kind{}, t.log.handle, t.loader, t.cache, im, 1, 2),
               std::exception);
}

TEST(ImageSurface, ProfilePaths) {
  using cc = image::image_color_components;
  // An inverted CMYK image without a profile goes through the cache's CMYK profile.
  setup t;
  auto cmyk = t.draw(make(1, 1, cc::image_color_components_cmyk, b8(std::string("\xff\xff\xff\xff", 4)), std::nullopt,
                          image::image_polarity::image_polarity_inverted));
  ASSERT_TRUE(cmyk) << cmyk.message();
  auto srgb = *icc_cache::srgb_profile(t.cache);
  // Goes from the same CMYK profile the cache supplies to sRGB, so the expected values follow
  // whichever profile is loaded.
  auto to_rgb = lcms::create_transform((*icc_cache::cmyk_profile(t.log.handle, t.loader, t.cache)).profile,
                                       lcms::mem_order::mem_order_cmyk_8, srgb, lcms::mem_order::mem_order_rgb_8,
                                       lcms::rendering_intent::intent_relative_colorimetric, lcms::flags_bpc_no_cache);
  const auto white = lcms::transform_color(*to_rgb, {0, 0, 0, 0});  // inverted 0xFF is no ink
  // The mask leaves alpha out of the comparison. Adding 0.5 before the cast rounds to the nearest
  // byte.
  EXPECT_EQ(pixel(**cmyk, 0, 0) & 0xFFFFFF,
            uint32_t(white[0] * 255 + 0.5f) << 16 | uint32_t(white[1] * 255 + 0.5f) << 8 | uint32_t(white[2] * 255 + 0.5f));

  // A gray image without a profile under a CMYK output intent is K = 255 - g.
  setup with_intent(icc_files::fallback_cmyk_profile_file(t.loader));
  // Both setups are given the fallback CMYK file, so to_rgb also predicts this result: g = 0x40 =
  // 64 gives K = 191 / 255, about 0.75. A difference of one step is allowed for rounding.
  auto gray = with_intent.draw(make(1, 1, cc::image_color_components_gray, b8("\x40")));
  ASSERT_TRUE(gray) << gray.message();
  const auto k = lcms::transform_color(*to_rgb, {0, 0, 0, (255 - 0x40) / 255.0f});
  EXPECT_NEAR(double((pixel(**gray, 0, 0) >> 16) & 0xFF), k[0] * 255, 1.0);
}

}  // namespace
}  // namespace zelvar
