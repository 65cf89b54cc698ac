/*
 * Tests ICC handling on two levels: opening, checking, saving and applying profiles through lcms,
 * and the cache that hands out shared profiles and CMYK transforms. The cache tests follow one
 * order: a log, a loader on its handle, a cache over a fallback locator, then the queries, with
 * the loader freed last. They count log messages as well as results, because an outcome, success
 * or failure, is to be reported once however often it is asked for. Two tests put sixteen threads
 * on a single cache.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/icc_cache.h"
#include "image/icc_files.h"
#include "image/icc_profiles.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/lcms.h"
#include "log/log.h"
#include "resource/loader.h"
#include "fixture.h"
#include "support/testdata.h"

namespace zelvar {
namespace {

namespace ld = resource::loader;

using test::kept_log;
using test::make_loader;

TEST(Lcms, CheckEmbeddedProfile) {
  using cs = lcms::color_space;
  EXPECT_EQ(lcms::check_icc_profile(icc_profiles::gray(), cs::color_space_rgb).message(),
            "ICC profile has color_space_gray but expected color_space_rgb");
  auto version = lcms::check_icc_profile(icc_profiles::srgb_black_scaled(), cs::color_space_rgb);
  ASSERT_TRUE(version);
  // The version is a floating-point number, hence a tolerance and not an exact comparison.
  EXPECT_NEAR(*version, 2.1, 1e-6);
  EXPECT_EQ(lcms::check_icc_profile(bytes::from_string("nonsense"), cs::color_space_rgb).message(),
            "could not load ICC profile");
  auto srgb = lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled());
  ASSERT_TRUE(srgb);
  EXPECT_EQ(lcms::profile_info(*srgb, lcms::info_type::info_description), "sRGB IEC61966-2-1 black scaled");
  EXPECT_NEAR(lcms::profile_version(*lcms::open_profile_from_memory(icc_profiles::linear_rgb())), 2.0, 1e-6);

  // Saving normalises the header: platform APPL always, the date only when asked.
  auto saved = lcms::save_profile(*srgb, false);
  ASSERT_TRUE(saved);
  // Bytes 40 to 43 of an ICC header hold the primary platform signature.
  EXPECT_EQ(saved->view().substr(40, 4), "APPL");
  auto cleared = lcms::save_profile(*srgb, true);
  // The creation date starts at byte 24 with the year and month as big-endian 16-bit numbers: 07
  // b2 is 1970 and 00 01 is January, so a cleared date is a fixed one and saved bytes can be
  // compared between runs.
  EXPECT_EQ(cleared->view().substr(24, 4), std::string("\x07\xb2\x00\x01", 4));
}

TEST(Lcms, SingleColoursClampAndTruncate) {
  auto srgb = *lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled());
  using lcms::mem_order;
  // Source and destination are the same profile and layout, so the colour should come back almost
  // unchanged and what remains visible is the conversion to and from bytes.
  auto t = lcms::create_transform(srgb, mem_order::mem_order_rgb_8, srgb, mem_order::mem_order_rgb_8,
                                  lcms::rendering_intent::intent_relative_colorimetric, lcms::flags_no_cache);
  ASSERT_TRUE(t);
  auto out = lcms::transform_color(*t, {1.2f, -0.1f, 0.5f});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  // 0.5 x 255 is 127.5, cut to 127. The tolerance of one and a half steps leaves room for the
  // transform's own rounding.
  EXPECT_NEAR(out[2], 127 / 255.0f, 1.5f / 255);
}

// Single colours through the cache's sRGB-to-CMYK transform against
// transicc, same profiles, relative colorimetric with black-point
// compensation; ours works in 8 bits, so one step of rounding either way.
TEST(IccCache, TransformsMatchTransicc) {
  // Without the reference tool there is nothing to compare with, so the test is skipped and not
  // failed.
  if (std::system("command -v transicc >/dev/null") != 0) GTEST_SKIP() << "liblcms2-utils is not installed";
  kept_log log;
  ld::loader loader = make_loader(log.handle);
  // No output intent is given, so the CMYK side of the transform comes from the fallback file.
  auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  auto t = icc_cache::srgb_to_cmyk_transform(log.handle, loader, cache);
  ASSERT_TRUE(t);
  const std::vector<std::array<int, 3>> colours = {{255, 0, 0}, {0, 128, 255}, {12, 200, 90}, {0, 0, 0}, {255, 255, 255}};
  const std::string srgb = std::string(ZELVAR_SOURCE_ICC) + "/sRGB_IEC61966-2-1_black_scaled.icc";
  const std::string cmyk = std::string(ZELVAR_SOURCE_ICC) + "/ISOcoated_v2_300_bas.icc";
  for (const auto& c : colours) {
    // The colour enters through the pipe as three numbers from 0 to 255. For transicc, -t 1
    // selects relative colorimetric, -b black-point compensation and -n terse output; tail keeps
    // the last line, which carries the ink values.
    const std::string command = "printf '" + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                                std::to_string(c[2]) + "\\n' | transicc -n -t 1 -b -i '" + srgb + "' -o '" + cmyk +
                                "' 2>/dev/null | tail -1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[256] = {};
    // The result is kept until the pipe is closed, since a failing ASSERT_TRUE returns at once and
    // would leave the pipe open.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);
    std::istringstream fields(line);
    auto ours = lcms::transform_color(*t, {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f});
    for (int k = 0; k < 4; ++k) {
      double percent = 0;
      fields >> percent;
      // transicc prints inks in percent and ours run from 0 to 1, so both are compared in percent.
      // Two 8-bit steps are 200 / 255, about 0.78.
      EXPECT_NEAR(ours[size_t(k)] * 100, percent, 100.0 / 255 * 2) << c[0] << "," << c[1] << "," << c[2] << " ink " << k;
    }
  }
  ld::free(loader);
}

TEST(IccCache, MissingFallbackIsReportedOnce) {
  kept_log log;
  ld::loader loader = make_loader(log.handle);
  // The locator names a profile that cannot be loaded, so the failure itself has to be remembered:
  // three rounds of three getters must not try and report again.
  auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, ld::prefix_locator(loader, "icc/none.icc"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(icc_cache::srgb_to_cmyk_transform(log.handle, loader, cache));
    EXPECT_FALSE(icc_cache::cmyk_to_srgb_transform(log.handle, loader, cache));
    EXPECT_FALSE(icc_cache::cmyk_profile(log.handle, loader, cache));
  }
  // Each transform direction has its own message, and each appears once although its getter was
  // called three times.
  EXPECT_EQ(log.count("could not create sRGB to CMYK color transform: "), 1);
  EXPECT_EQ(log.count("could not create CMYK to sRGB color transform: "), 1);
  ld::free(loader);
}

TEST(IccCache, SixteenThreadsOneLoadOneMessage) {
  kept_log log;
  ld::loader loader = make_loader(log.handle);
  auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  // The vector gets its full size before the threads start. Growing it later would move elements
  // that other threads are writing to.
  std::vector<std::optional<lcms::transform>> got(16);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = icc_cache::srgb_to_cmyk_transform(log.handle, loader, cache); });
  // Each thread writes its own slot, so no lock is needed, but the slots may be read only after
  // these joins.
  for (auto& t : threads) t.join();
  for (const auto& t : got) {
    ASSERT_TRUE(t);
    // Equal handles show that all threads received one shared transform and not sixteen equal
    // copies.
    EXPECT_EQ(t->handle, got[0]->handle);
  }
  // An absent output intent is reported in the same words as one with the wrong colour space, and
  // once for all sixteen threads.
  EXPECT_EQ(log.count("output intent ICC profile is not CMYK, using fallback"), 1);
  // An RGB output intent: the CMYK profile is the fallback, the intent still its own getter's answer.
  auto rgb_intent = icc_cache::init_icc_cache(
      ld::prefix_locator(loader, "icc/sRGB_IEC61966-2-1_black_scaled.icc"), std::nullopt,
      icc_files::fallback_cmyk_profile_file(loader));
  ASSERT_TRUE(icc_cache::output_intent_profile(log.handle, loader, rgb_intent));
  auto cmyk = icc_cache::cmyk_profile(log.handle, loader, rgb_intent);
  ASSERT_TRUE(cmyk);
  // Comparing locators shows which file the profile came from; being CMYK alone would not prove
  // that the fallback was used.
  EXPECT_EQ(cmyk->locator, icc_files::fallback_cmyk_profile_file(loader));
  ld::free(loader);
}

}  // namespace
}  // namespace zelvar

namespace zelvar {
namespace {

// Sixteen threads decode the same PNG and JPEG and ask one cache for its
// transform at once: each decoder owns its library objects, so every
// thread gets the same pixels, and the cache loads and reports once.
TEST(IccCache, DecodersAndCacheSideBySide) {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  std::string rgb(64 * 48 * 3, '\0');
  // The conversion to char wraps, so index 20 stores 260 - 256 = 4. The pattern is the same on
  // each run and needs no sample file.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = char(i * 13);
  auto jpeg = *image::jpeg::compress_pixels_to_jpeg(64, 48, 3, 8, std::nullopt, 80, bytes::from_string(rgb));
  auto desc = *image::jpeg::read_jpeg_header(log.handle, {}, jpeg, image::get_icc_profile::get_icc_profile);
  // JPEG is lossy, so the threads are compared with this single-threaded decode and not with the
  // pixels that went in.
  auto reference = image::jpeg::load_jpeg_pixels(jpeg, desc);
  ASSERT_TRUE(reference);
  std::string rgba(64 * 48 * 4, '\0');
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = char(i * 7);
  png_image spec{};
  spec.version = PNG_IMAGE_VERSION;
  spec.width = 64;
  spec.height = 48;
  spec.format = PNG_FORMAT_RGBA;
  std::string png_file(1 << 16, '\0');
  // Goes in as the capacity and comes back as the number of bytes written. The raw pixels take 64
  // x 48 x 4 = 12288 bytes, well below the 65536 reserved.
  png_alloc_size_t png_size = png_file.size();
  ASSERT_TRUE(png_image_write_to_memory(&spec, png_file.data(), &png_size, 0, rgba.data(), 0, nullptr));
  png_file.resize(png_size);
  const auto png = bytes::from_string(png_file);
  const image::png::png_source_font source{"threads"};
  auto png_reference = image::png::load_png(log.handle, source, png, image::get_icc_profile::ignore_icc_profile);
  ASSERT_TRUE(png_reference);
  // The elements are int because vector<bool> packs several flags into one word, and threads
  // writing neighbouring flags would then race.
  std::vector<int> same(16, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < same.size(); ++i)
    threads.emplace_back([&, i] {
      // Transform and decodes run in one thread body, so cache access overlaps with both decoders.
      // The threads share the encoded files, the description and the reference images, which they
      // only read.
      auto t = icc_cache::cmyk_to_srgb_transform(log.handle, loader, cache);
      auto im = image::jpeg::load_jpeg_pixels(jpeg, desc);
      auto p = image::png::load_png(log.handle, source, png, image::get_icc_profile::ignore_icc_profile);
      same[i] = t.has_value() && im && im->image_data == reference->image_data && p &&
                p->image_data == png_reference->image_data;
    });
  for (auto& t : threads) t.join();
  for (int s : same) EXPECT_TRUE(s);
  EXPECT_EQ(log.count("output intent ICC profile is not CMYK, using fallback"), 1);
  resource::loader::free(loader);
}

}  // namespace
}  // namespace zelvar
