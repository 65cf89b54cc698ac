/*
 * Builds tiny GIF, TIFF and WebP files in memory and checks what the decoders return for them:
 * fields, pixels, profiles or error messages. The builder functions write the bytes straight into
 * strings, with parameters for the property a test varies, and data_of turns each string into
 * decoder input. Header readers and full loaders are tested separately in places, because a file
 * can have a valid header and still fail to load. For AVIF, the mapping from transforms to
 * orientation flags is called directly, without a file.
 */
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <string>
#include <vector>

#include "image/avif.h"
#include "image/gif.h"
#include "image/icc_profiles.h"
#include "image/tiff.h"
#include "image/webp.h"
#include "log/log.h"

namespace zelvar {
namespace {

image::input data_of(const std::string& s) { return bytes::from_string(s); }

// A 1 x 1 GIF with a two-colour global table, a graphic control extension
// and the transparent index as given.
std::string tiny_gif(bool transparent, bool with_table = true, uint16_t width = 1, uint16_t height = 1) {
  // Sizes are written low byte first. Pieces that contain zero bytes are built with an explicit
  // length, since a plain literal would end at its first zero.
  std::string s = "GIF89a";
  s += {char(width & 0xFF), char(width >> 8), char(height & 0xFF), char(height >> 8)};
  // The 0x80 flag announces a global table of two colours, red and blue. Without the table the
  // same three bytes are all zero.
  s += with_table ? std::string("\x80\0\0", 3) + std::string("\xff\x00\x00\x00\x00\xff", 6) : std::string("\0\0\0", 3);
  // Only the low flag bit depends on the parameter. Transparent index 1 is written either way, so
  // the opaque file also tests that an index without its flag is ignored.
  s += std::string("!\xf9\x04", 3) + char(transparent ? 1 : 0) + std::string("\0\0\x01\0", 4);
  // The frame has the same size as the screen, so a zero width makes both empty.
  s += std::string(",\0\0\0\0", 5) + char(width & 0xFF) + char(width >> 8) + char(height & 0xFF) + char(height >> 8);
  s += std::string("\0\x02\x02\x4c\x01\0;", 7);
  return s;
}

TEST(Gif, FirstFrameIndexedWithMask) {
  auto opaque = image::gif::load_gif(data_of(tiny_gif(false)));
  ASSERT_TRUE(opaque) << opaque.message();
  const auto& plain = std::get<image::image_data_indexed>(opaque->image_data);
  EXPECT_FALSE(plain.indexed.image_indexed_mask);
  EXPECT_FALSE(opaque->image_info.image_has_alpha);
  EXPECT_EQ(plain.indexed.image_indexed_colors, 2);
  EXPECT_EQ(plain.indexed.image_indexed_palette.view(), std::string("\xff\x00\x00\x00\x00\xff", 6));

  // Just the flag bit differs from the opaque file, so the mask and the alpha must both come from
  // it.
  auto masked = image::gif::load_gif(data_of(tiny_gif(true)));
  ASSERT_TRUE(masked);
  EXPECT_EQ(std::get<image::image_data_indexed>(masked->image_data).indexed.image_indexed_mask, 1);
  EXPECT_TRUE(masked->image_info.image_has_alpha);
}

TEST(Gif, Refusals) {
  const std::string good = tiny_gif(false);
  // The cut file loses the last six of the seven bytes that tiny_gif appends at the end, so it
  // stops right after the frame's descriptor.
  const std::vector<std::string> bad = {
      tiny_gif(false, false),           // no colour table anywhere
      tiny_gif(false, true, 0, 1),      // an empty frame
      good.substr(0, good.size() - 6),  // cut inside the image data
      "GIF89a",
      "not a gif",
  };
  for (const auto& file : bad) {
    auto im = image::gif::load_gif(data_of(file));
    ASSERT_FALSE(im);
    EXPECT_EQ(im.message(), "Could not load GIF file");
  }
  // A frame of 65535 x 65535 pixels fails before anything is allocated.
  EXPECT_FALSE(image::gif::read_gif_header(data_of(tiny_gif(false, true, 65535, 65535))));
}

// A little-endian 8-bit gray TIFF of the given size, in one strip of one
// byte (the rest missing), or in one tile of 16 x 16 with all its bytes.
std::string tiff_header(uint32_t width, uint32_t height, bool tiled = false) {
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // The directory starts at offset 8, right behind the header. Its entry count of 6 is provisional
  // and is patched once the layout is known.
  std::string s = "II*" + std::string(1, '\0') + u32(8) + u16(6);
  // Each entry holds one value. Type 3 (SHORT) fills the first two bytes of the four-byte field
  // and pads the rest; type 4 (LONG) fills all four.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    s += u16(tag) + u16(type) + u32(1) + (type == 3 ? u16(uint16_t(value)) + u16(0) : u32(value));
  };
  entry(256, 4, width);
  entry(257, 4, height);
  entry(258, 3, 8);
  entry(262, 3, 1);
  if (tiled) {
    // One tile of 16 x 16 at one byte per pixel is 256 bytes, placed at offset 200.
    entry(322, 3, 16);
    entry(323, 3, 16);
    entry(324, 4, 200);
    entry(325, 4, 256);
  } else {
    entry(273, 4, 200);
    entry(279, 4, 1);
  }
  // Four common entries plus four for a tile or two for a strip give 8 or 6. A new entry above
  // must be counted here too.
  s.replace(8, 2, u16(tiled ? 8 : 6));
  s += u32(0);
  // Even with 8 entries the directory ends at 8 + 2 + 96 + 4 = 110, so the pixel data at 200 never
  // overlaps it.
  s.resize(tiled ? 200 + 256 : 201, '\0');
  return s;
}

TEST(Tiff, HeaderBoundsAndErrors) {
  // The header reader accepts this file although it holds 1 of the 16 pixel bytes; only load_tiff
  // below runs into the missing data.
  auto small = image::tiff::read_tiff_header(data_of(tiff_header(4, 4)));
  ASSERT_TRUE(small) << small.message();
  EXPECT_EQ(small->image_color_components, image::image_color_components::image_color_components_gray);
  // 100000 x 100000 is 10^10 pixels, more than 32 bits can count, and must be refused from the
  // header alone.
  auto bomb = image::tiff::read_tiff_header(data_of(tiff_header(100000, 100000)));
  ASSERT_FALSE(bomb);
  EXPECT_NE(bomb.message().find("image too large"), std::string::npos);
  auto garbage = image::tiff::read_tiff_header(data_of("II*\0garbage"));
  ASSERT_FALSE(garbage);
  EXPECT_FALSE(garbage.message().empty());
  // The strip lies mostly past the end: decoding fails instead of inventing rows.
  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  EXPECT_FALSE(image::tiff::load_tiff(quiet, {}, data_of(tiff_header(4, 4)), image::get_icc_profile::ignore_icc_profile));
  // Tiles cannot be read as scanlines: the library's own message, never a
  // buffer left unwritten.
  auto tiled = image::tiff::load_tiff(quiet, {}, data_of(tiff_header(16, 16, true)),
                                      image::get_icc_profile::ignore_icc_profile);
  ASSERT_FALSE(tiled);
  EXPECT_NE(tiled.message().find("Can not read scanlines from a tiled image"), std::string::npos) << tiled.message();
}

TEST(Avif, OrientationFromTransforms) {
  struct row {
    std::optional<int> irot, imir;
    const char* expected;  // flip_horiz, rotate_180, transpose, or nullptr
  };
  // A missing irot acts like 0 when imir is present: both {0, 0} and {{}, 0} give "110". Without
  // imir, irot 0 is no transform and gives no flags. Values out of range, irot 4 and imir 2, give
  // none either.
  const std::vector<row> rows = {
      {0, 0, "110"}, {1, 0, "001"}, {2, 0, "100"}, {3, 0, "011"}, {0, 1, "100"},
      {1, 1, "011"}, {2, 1, "110"}, {3, 1, "001"}, {1, {}, "111"}, {2, {}, "010"},
      {3, {}, "101"}, {{}, 0, "110"}, {{}, 1, "100"}, {{}, {}, nullptr}, {0, {}, nullptr},
      {4, {}, nullptr}, {{}, 2, nullptr},
  };
  for (const auto& r : rows) {
    auto flags = image::avif::orientation_from_transforms(r.irot, r.imir);
    // Once this holds, flags without an expected text are impossible, so the comparison below
    // never sees a null pointer.
    ASSERT_EQ(flags.has_value(), r.expected != nullptr);
    if (!flags) continue;
    const std::string text = std::string(1, flags->flip_horiz ? '1' : '0') + (flags->rotate_180 ? '1' : '0') +
                             (flags->transpose ? '1' : '0');
    EXPECT_EQ(text, r.expected);
  }
}

// A 1 x 1 extended WebP: the VP8L bitstream of one pixel behind a VP8X
// header that announces the ICCP chunk carrying the profile.
std::string webp_with_icc(const bytes::bytes& profile) {
  const uint8_t pixel[4] = {10, 20, 30, 255};
  uint8_t* encoded = nullptr;
  const size_t n = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &encoded);
  const std::string simple(reinterpret_cast<const char*>(encoded), n);
  // The encoder allocated this buffer, so it is released with the library's own function, and only
  // after the bytes were copied into simple.
  WebPFree(encoded);
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string icc(profile.view());
  // RIFF chunks are padded to an even length, but the chunk's size field below keeps the unpadded
  // length.
  if (icc.size() % 2) icc += '\0';
  // The VP8X payload is 10 bytes: flag 0x20 for a profile, then zeros. The canvas size is stored
  // minus one, so zeros mean 1 x 1. substr(12) drops the encoder's own RIFF header and keeps its
  // image chunk.
  const std::string body = "WEBP" + std::string("VP8X") + u32(10) + std::string(1, '\x20') + std::string(9, '\0') +
                           "ICCP" + u32(uint32_t(profile.length())) + icc + simple.substr(12);
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

TEST(Webp, EmbeddedProfile) {
  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  const auto file = data_of(webp_with_icc(icc_profiles::srgb_black_scaled()));
  auto with = image::webp::load_webp(quiet, {}, file, image::get_icc_profile::get_icc_profile);
  ASSERT_TRUE(with) << with.message();
  const auto& data = std::get<image::image_data_normal>(with->image_data);
  ASSERT_TRUE(data.image_data_icc_profile);
  EXPECT_EQ(std::get<image::icc_profile_data>(*data.image_data_icc_profile).image_icc_profile_bytes,
            icc_profiles::srgb_black_scaled());
  // The lossless pixel 10, 20, 30 must come back exactly, and the opaque alpha must not appear
  // among the colour samples.
  EXPECT_EQ(std::get<image::image_buffer_8_bit>(data.image_data_buffer).data.view(), "\x0a\x14\x1e");
  // Ignoring the profile must leave it out of the result, not make the load fail.
  auto without = image::webp::load_webp(quiet, {}, file, image::get_icc_profile::ignore_icc_profile);
  ASSERT_TRUE(without);
  EXPECT_FALSE(std::get<image::image_data_normal>(without->image_data).image_data_icc_profile);
}

TEST(WebpAvif, GarbageIsRefused) {
  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  // The first input has a WebP signature but stops after the chunk name, with no size or data; the
  // second has no signature at all. The explicit length keeps the zero bytes.
  for (const std::string& file : {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), std::string("nothing")}) {
    EXPECT_EQ(image::webp::read_webp_header(data_of(file)).message(), "Could not load WebP file");
    EXPECT_EQ(image::avif::read_avif_header(data_of(file)).message(), "Could not load AVIF file");
    EXPECT_FALSE(image::webp::load_webp(quiet, {}, data_of(file), image::get_icc_profile::ignore_icc_profile));
    EXPECT_FALSE(image::avif::load_avif(quiet, {}, data_of(file), image::get_icc_profile::ignore_icc_profile));
  }
}

}  // namespace
}  // namespace zelvar
