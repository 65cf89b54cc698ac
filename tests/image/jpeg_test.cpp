/*
 * Exercises the JPEG code from header parsing to pixels, mostly on files built in memory. encode
 * makes a real JPEG from a synthetic gradient, with_segment and with_density then patch its bytes,
 * and header parses the result, so a test gets exactly the marker layout it needs. The description
 * that header returns is also what the pixel loaders take, so parsing comes before loading. The
 * progressive test is the exception: it reads a picture from an installed package and is skipped
 * where that is absent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/jpeg.h"
#include "image/lcms.h"
#include "log/log.h"
#include "support/testdata.h"

namespace zelvar {
namespace {

log::log quiet_log() { return log::new_log({}, {}, nullptr, log::no_stderr_log{}); }

resource::locator::locator test_locator() { return resource::locator::locator{}; }

std::string gradient(int width, int height, int components) {
  std::string s(size_t(width) * size_t(height) * size_t(components), '\0');
  // The mask keeps the value within a byte: index 36 gives 252, index 37 gives 259 and wraps to 3.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 7) & 0xFF);
  return s;
}

std::string encode(int width, int height, int components, const std::string& pixels, int density = 0,
                   int bits = 8, bool bgrx = false, const bytes::bytes& icc = {}) {
  auto out = bulkio::buffer::new_memory_buffer(256);
  // Bytes from one row to the next. Eight RGB pixels take 24 bytes at 8 bits and 48 at 16 bits; as
  // bgrx they take 32, because each pixel carries a fourth byte.
  const int64_t stride = bgrx ? int64_t{width} * 4 : int64_t{width} * components * bits / 8;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void.
  EXPECT_TRUE(image::jpeg::encode_jpeg(width, height, stride, components, bits, bgrx, density, density, 90,
                                       reinterpret_cast<const uint8_t*>(pixels.data()), icc, *out));
  return std::string(out->view());
}

result<image::image_jpeg_desc> header(const std::string& file,
                                      image::get_icc_profile icc = image::get_icc_profile::get_icc_profile) {
  return image::jpeg::read_jpeg_header(quiet_log(), test_locator(), bytes::from_string(file), icc);
}

// A segment inserted at a position (right after SOI by default).
std::string with_segment(const std::string& jpeg, uint8_t code, const std::string& body, size_t at = 2) {
  // The segment length counts its own two bytes but not the marker: a body of 14 bytes is stored
  // as 16, high byte first.
  const size_t n = body.size() + 2;
  std::string seg = {char(0xFF), char(code), char(n >> 8), char(n & 0xFF)};
  return jpeg.substr(0, at) + seg + body + jpeg.substr(at);
}

std::string icc_chunk(int sequence, int count, const std::string& data) {
  // The explicit 12 keeps the NUL that ends the signature. One byte each follows for the chunk's
  // number, counted from 1, and for the total.
  return std::string("ICC_PROFILE\0", 12) + char(sequence) + char(count) + data;
}

// Sets the JFIF density unit and values (libjpeg writes JFIF first).
std::string with_density(std::string jpeg, int unit, int x, int y) {
  // Offsets from the start of the file: 2 bytes of SOI, 2 of marker, 2 of length, 5 of "JFIF" with
  // its NUL and 2 of version put the unit at 13. The two densities follow, high byte first, so 300
  // is stored as 01 2C.
  jpeg[13] = char(unit);
  jpeg[14] = char(x >> 8);
  jpeg[15] = char(x & 0xFF);
  jpeg[16] = char(y >> 8);
  jpeg[17] = char(y & 0xFF);
  return jpeg;
}

TEST(Jpeg, HeaderDescription) {
  const std::string gray = encode(8, 4, 1, gradient(8, 4, 1), 300);
  auto g = header(gray);
  ASSERT_TRUE(g) << g.message();
  EXPECT_EQ(g->image_jpeg_info.image_width, 8);
  EXPECT_EQ(g->image_jpeg_info.image_height, 4);
  EXPECT_EQ(g->image_jpeg_info.image_color_components, image::image_color_components::image_color_components_gray);
  EXPECT_EQ(g->image_jpeg_info.image_compression, image::image_compression::compression_lossy);
  EXPECT_EQ(g->image_jpeg_info.image_dpi, (image::dpi{image::dpi_value{300, 300}}));
  // Orientation comes from EXIF, which this file does not have, so it stays unset and does not
  // default to upright.
  EXPECT_FALSE(g->image_jpeg_info.image_orientation);
  EXPECT_FALSE(g->image_jpeg_progressive);

  // Four components are inverted, with or without an Adobe marker.
  auto cmyk = header(encode(8, 8, 4, gradient(8, 8, 4)));
  ASSERT_TRUE(cmyk);
  EXPECT_EQ(cmyk->image_jpeg_info.image_color_components, image::image_color_components::image_color_components_cmyk);
  EXPECT_EQ(cmyk->image_jpeg_polarity, image::image_polarity::image_polarity_inverted);

  // The encoder accepts two components, as the expectation inside encode confirms; it is the
  // header reader that refuses them.
  auto two = header(encode(8, 8, 2, gradient(8, 8, 2)));
  ASSERT_FALSE(two);
  EXPECT_EQ(two.message(), "Could not load JPEG file");
}

TEST(Jpeg, Resolution) {
  const std::string base = encode(8, 8, 3, gradient(8, 8, 3));
  // EXIF: big-endian, XResolution 150/1 (unit inches by default), orientation 6.
  const std::string exif = std::string("Exif\0\0MM\0\x2a\0\0\0\x08\0\x02", 16) +
                           std::string("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +
                           std::string("\x01\x1a\0\x05\0\0\0\x01\0\0\0\x26", 12) + std::string("\0\0\0\0", 4) +
                           std::string("\0\0\0\x96\0\0\0\x01", 8);
  struct row {
    int unit, x, y;
    bool with_exif;
    image::dpi expected;
  };
  // Unit 2 is dots per centimetre: 118 x 2.54 = 299.72, cut to 299. Unit 0 gives only an aspect
  // ratio, so the resolution is unknown. A horizontal value of 40000 is rejected and takes the
  // valid 72 with it. The last two rows show the precedence: EXIF's 150 fills in where JFIF has no
  // unit, but a JFIF density of 300 wins.
  const std::vector<row> rows = {
      {2, 118, 118, false, image::dpi_value{299, 299}},
      {1, 72, 96, false, image::dpi_value{72, 96}},
      {0, 1, 1, false, image::dpi_unknown{}},
      {1, 40000, 72, false, image::dpi_unknown{}},
      {0, 1, 1, true, image::dpi_value{150, 150}},
      {1, 300, 300, true, image::dpi_value{300, 300}},
  };
  for (const auto& r : rows) {
    std::string file = with_density(base, r.unit, r.x, r.y);
    // The EXIF segment goes after the JFIF one (SOI and 18 bytes).
    if (r.with_exif) file = with_segment(file, 0xE1, exif, 20);
    auto desc = header(file);
    ASSERT_TRUE(desc) << desc.message();
    EXPECT_EQ(desc->image_jpeg_info.image_dpi, r.expected) << r.unit << " " << r.x;
    if (r.with_exif) {
      ASSERT_TRUE(desc->image_jpeg_info.image_orientation);
      // Orientation 6 exchanges rows and columns. It is read from EXIF even in the row where the
      // resolution comes from JFIF.
      EXPECT_TRUE(desc->image_jpeg_info.image_orientation->transpose);
    }
  }
}

TEST(Jpeg, IccChunks) {
  auto profile = lcms::create_rgb_profile(0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.45455);
  ASSERT_TRUE(profile);
  const std::string icc(lcms::save_profile(*profile, true)->view());
  const size_t third = icc.size() / 3;
  // The last part takes all that remains after two whole thirds, so a size not divisible by three
  // loses no byte.
  const std::string p1 = icc.substr(0, third), p2 = icc.substr(third, third), p3 = icc.substr(2 * third);
  const std::string base = encode(8, 8, 3, gradient(8, 8, 3));
  auto with_chunks = [&](const std::vector<std::string>& chunks) {
    std::string file = base;
    // Each insertion lands right after SOI and pushes the earlier ones back, so walking the list
    // in reverse leaves the chunks in list order.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) file = with_segment(file, 0xE2, *it);
    return file;
  };
  struct row {
    std::vector<std::string> chunks;
    bool profile;
  };
  // File order does not matter while the numbers 1 to 3 occur once each, so 2, 1, 3 is put
  // together again. The other rows give no profile: a count that disagrees, a duplicate, a gap,
  // and a number 0. The header itself must still parse in all of them.
  const std::vector<row> rows = {
      {{icc_chunk(2, 3, p2), icc_chunk(1, 3, p1), icc_chunk(3, 3, p3)}, true},
      {{icc_chunk(1, 3, p1), icc_chunk(2, 2, p2), icc_chunk(3, 3, p3)}, false},
      {{icc_chunk(1, 3, p1), icc_chunk(1, 3, p1), icc_chunk(3, 3, p3)}, false},
      {{icc_chunk(1, 3, p1), icc_chunk(3, 3, p3)}, false},
      {{icc_chunk(0, 1, icc)}, false},
  };
  for (const auto& r : rows) {
    auto desc = header(with_chunks(r.chunks));
    ASSERT_TRUE(desc);
    ASSERT_EQ(desc->image_jpeg_icc_profile.has_value(), r.profile);
    if (r.profile) {
      // Comparing the whole string shows that the chunks were joined by number and without their
      // 14-byte headers.
      EXPECT_EQ(std::get<image::icc_profile_data>(*desc->image_jpeg_icc_profile).image_icc_profile_bytes.view(), icc);
    }
  }
  // These chunks gave a profile in the first row, so its absence here is due to the caller's
  // choice alone.
  auto ignored = header(with_chunks(rows[0].chunks), image::get_icc_profile::ignore_icc_profile);
  ASSERT_TRUE(ignored);
  EXPECT_FALSE(ignored->image_jpeg_icc_profile);
  // A gray image with an RGB profile keeps no profile.
  const std::string gray = with_segment(encode(8, 8, 1, gradient(8, 8, 1)), 0xE2, icc_chunk(1, 1, icc));
  EXPECT_FALSE(header(gray)->image_jpeg_icc_profile);
}

TEST(Jpeg, EncoderInputs) {
  const std::string rgb = gradient(8, 8, 3);
  std::string wide, bgrx;
  for (size_t i = 0; i < rgb.size(); ++i) {
    // The significant byte comes first in each 16-bit sample; the constant after it must leave no
    // trace in the output.
    wide += rgb[i];
    wide += char(0x5A);  // low bytes are dropped
  }
  for (size_t i = 0; i < rgb.size(); i += 3) bgrx += {rgb[i + 2], rgb[i + 1], rgb[i], '\0'};
  const std::string plain = encode(8, 8, 3, rgb);
  // All three layouts describe the same pixels, so the encoded files must agree byte for byte,
  // which is stricter than comparing decoded pixels.
  EXPECT_EQ(encode(8, 8, 3, wide, 0, 16), plain);
  EXPECT_EQ(encode(8, 8, 3, bgrx, 0, 8, true), plain);

  auto count_icc = [](const std::string& jpeg) { return jpeg.find("ICC_PROFILE") != std::string::npos; };
  // A segment length is at most 65535, and 2 bytes of length plus 14 of ICC header leave 65519 for
  // a profile in one segment. With one byte more the profile is left out, yet the picture is still
  // encoded.
  EXPECT_TRUE(count_icc(encode(8, 8, 3, rgb, 0, 8, false, bytes::from_string(std::string(65519, 'p')))));
  EXPECT_FALSE(count_icc(encode(8, 8, 3, rgb, 0, 8, false, bytes::from_string(std::string(65520, 'p')))));

  // Two components yield no result here, unlike in encode_jpeg, which the header test uses to make
  // such a file.
  EXPECT_FALSE(image::jpeg::compress_pixels_to_jpeg(8, 8, 2, 8, std::nullopt, 80, bytes::from_string(rgb)));
  auto compressed = image::jpeg::compress_pixels_to_jpeg(8, 8, 3, 8, image::dpi{image::dpi_value{200, 200}}, 80,
                                                         bytes::from_string(rgb));
  ASSERT_TRUE(compressed);
  // Reading the new file back shows that the resolution was written into it and not just accepted.
  EXPECT_EQ(header(std::string(compressed->view()))->image_jpeg_info.image_dpi,
            (image::dpi{image::dpi_value{200, 200}}));
}

TEST(Jpeg, PixelsAndTruncation) {
  const std::string file = encode(16, 16, 3, gradient(16, 16, 3));
  auto desc = header(file);
  ASSERT_TRUE(desc);
  // The cuts below reuse this description of the whole file, so they test the pixel loader and not
  // the header parser.
  auto im = image::jpeg::load_jpeg_pixels(bytes::from_string(file), *desc);
  ASSERT_TRUE(im);
  const auto& data = std::get<image::image_data_normal>(im->image_data);
  EXPECT_EQ(std::get<image::image_buffer_8_bit>(data.image_data_buffer).data.length(), 16 * 16 * 3);
  // Cut anywhere in the data: an error, never padded pixels.
  for (size_t cut = 2; cut < file.size() - 2; cut += 7)
    EXPECT_FALSE(image::jpeg::load_jpeg_pixels(bytes::from_string(file.substr(0, cut)), *desc)) << cut;

  // Passthrough hands on the compressed file itself, so the result is compared with the input
  // bytes and not with pixels.
  auto pass = image::jpeg::load_jpeg_passthrough(bytes::from_string(file), *desc);
  ASSERT_TRUE(pass);
  EXPECT_EQ(std::get<image::image_buffer_jpeg>(std::get<image::image_data_normal>(pass->image_data).image_data_buffer)
                .data.view(),
            file);
}

TEST(Jpeg, RecodesProgressiveLosslessly) {
  const std::string go = "/usr/share/go-1.19/src/image/testdata/";
  std::string file;
  try {
    // read_file throws when the sample cannot be read, and the handler turns that into a skip.
    file = test::read_file(go + "video-001.progressive.jpeg");
  } catch (const std::exception&) {
    GTEST_SKIP() << "golang-1.19-src is not installed: no progressive JPEG sample";
  }
  auto desc = header(file);
  ASSERT_TRUE(desc);
  // If the sample were not progressive, the recoding below would prove nothing.
  EXPECT_TRUE(desc->image_jpeg_progressive);
  auto recoded = image::jpeg::recode_progressive_jpeg(bytes::from_string(file));
  ASSERT_TRUE(recoded);
  auto recoded_desc = header(std::string(recoded->view()));
  ASSERT_TRUE(recoded_desc);
  EXPECT_FALSE(recoded_desc->image_jpeg_progressive);
  auto a = image::jpeg::load_jpeg_pixels(bytes::from_string(file), *desc);
  auto b = image::jpeg::load_jpeg_pixels(*recoded, *recoded_desc);
  ASSERT_TRUE(a && b);
  // Recoding changes how the coefficients are stored without quantising them again, so the decoded
  // pixels must be identical and not just close.
  EXPECT_EQ(a->image_data, b->image_data);
  // Half a file must give an error and not a valid JPEG with part of the picture missing.
  EXPECT_FALSE(image::jpeg::recode_progressive_jpeg(bytes::from_string(file.substr(0, file.size() / 2))));
}

}  // namespace
}  // namespace zelvar
