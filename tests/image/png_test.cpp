/*
 * Feeds the PNG reader small files made on the spot and checks resolution, colour conversion,
 * alpha, profiles and the refusal of damaged input. make_png assembles signature, header, extra
 * chunks and compressed rows, so a test chooses the chunk contents while lengths and checksums
 * stay correct. decode runs the full loader; tests that concern the header alone call
 * read_png_header. Decoded samples are read back as strings through normal and buffer8.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "image/png.h"
#include "log/log.h"

namespace zelvar {
namespace {

// A tiny PNG writer: IHDR, the given chunks before IDAT, one IDAT of
// unfiltered rows, IEND.
struct chunk {
  std::string type;
  std::string data;
};

void put_u32(std::string& s, uint32_t v) {
  // PNG stores integers high byte first: 3780 becomes 00 00 0E C4.
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

void put_chunk(std::string& out, const std::string& type, const std::string& data) {
  // The length leaves out the four type bytes, while the checksum below includes them; the reader
  // relies on both.
  put_u32(out, static_cast<uint32_t>(data.size()));
  std::string body = type + data;
  out += body;
  put_u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string make_png(uint32_t width, uint32_t height, int depth, int color_type, const std::string& pixels,
                     const std::vector<chunk>& extra = {}) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put_u32(ihdr, width);
  put_u32(ihdr, height);
  ihdr += {static_cast<char>(depth), static_cast<char>(color_type), 0, 0, 0};
  put_chunk(out, "IHDR", ihdr);
  for (const auto& c : extra) put_chunk(out, c.type, c.data);
  // The row length comes from the pixel string and not from width or depth, so a file may declare
  // more than it holds: 100000 rows from 100000 bytes get one byte each. The height must not be 0.
  const size_t row = pixels.size() / height;
  std::string raw;
  // Each row starts with filter type 0, which means that the samples follow unchanged.
  for (uint32_t y = 0; y < height; ++y) raw += '\0' + pixels.substr(y * row, row);
  uLongf size = compressBound(raw.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  // compress lowered size from the upper bound to the bytes written; without the cut the spare
  // zeros would end up in IDAT.
  z.resize(size);
  put_chunk(out, "IDAT", z);
  put_chunk(out, "IEND", "");
  return out;
}

std::string phys(uint32_t x, uint32_t y, int unit) {
  std::string d;
  put_u32(d, x);
  put_u32(d, y);
  d += static_cast<char>(unit);
  return d;
}

image::input data_of(const std::string& s) { return bytes::from_string(s); }

log::log quiet_log() { return log::new_log({}, {}, nullptr, log::no_stderr_log{}); }

result<image::image> decode(const std::string& file) {
  return image::png::load_png(quiet_log(), image::png::png_source_font{"test"}, data_of(file),
                              image::get_icc_profile::get_icc_profile);
}

// The reference points into the image passed in, which must outlive it. Here and in buffer8,
// std::get throws if the variant holds another kind of data, which fails the test.
const image::image_data_normal& normal(const image::image& im) { return std::get<image::image_data_normal>(im.image_data); }
std::string buffer8(const image::image_buffer& b) { return std::string(std::get<image::image_buffer_8_bit>(b).data.view()); }

TEST(Png, Resolution) {
  struct row {
    std::string phys;
    image::dpi expected;
  };
  // Unit 1 is pixels per metre: 3780 x 0.0254 = 96.01 and 2835 x 0.0254 = 72.01, reported as whole
  // numbers. Unit 0 names no unit, yet 72 is taken as dots per inch. Zero values and the undefined
  // unit 5 count as unknown, just like a missing chunk.
  const std::vector<row> rows = {
      {phys(3780, 3780, 1), image::dpi_value{96, 96}},
      {phys(2835, 2835, 1), image::dpi_value{72, 72}},
      {phys(72, 72, 0), image::dpi_value{72, 72}},
      {phys(0, 0, 0), image::dpi_unknown{}},
      {phys(72, 72, 5), image::dpi_unknown{}},
      {"", image::dpi_unknown{}},
  };
  for (const auto& r : rows) {
    std::vector<chunk> extra;
    // An empty string stands for a file without the chunk, not for a chunk without data.
    if (!r.phys.empty()) extra.push_back({"pHYs", r.phys});
    auto info = image::png::read_png_header(data_of(make_png(1, 1, 8, 0, "\x80", extra)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->image_dpi, r.expected);
  }
}

TEST(Png, AlphaPlanesAndWhiteUnderTransparency) {
  // Gray + tRNS: gray with a separate alpha plane.
  auto gray = decode(make_png(2, 1, 8, 0, std::string("\x10\x20", 2), {{"tRNS", std::string("\0\x10", 2)}}));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->image_info.image_color_components, image::image_color_components::image_color_components_gray);
  EXPECT_TRUE(gray->image_info.image_has_alpha);
  // tRNS declares the gray value 0x10 transparent. The first pixel matches, so it gets alpha 0 and
  // its colour turns white; the second keeps 0x20 and is opaque.
  EXPECT_EQ(buffer8(normal(*gray).image_data_buffer), "\xFF\x20");
  EXPECT_EQ(buffer8(*normal(*gray).image_data_alpha), std::string("\x00\xFF", 2));

  // Palette + tRNS: RGB with alpha.
  auto pal = decode(make_png(2, 1, 8, 3, std::string("\x00\x01", 2),
                             {{"PLTE", std::string("\x01\x02\x03\x04\x05\x06", 6)}, {"tRNS", "\x80"}}));
  ASSERT_TRUE(pal);
  EXPECT_EQ(pal->image_info.image_color_components, image::image_color_components::image_color_components_rgb);
  EXPECT_EQ(buffer8(normal(*pal).image_data_buffer), "\x01\x02\x03\x04\x05\x06");
  // tRNS has one byte, for palette entry 0. Entry 1 has none and becomes 0xFF. An alpha of 0x80 is
  // not zero, so the first colour is kept and not whitened.
  EXPECT_EQ(buffer8(*normal(*pal).image_data_alpha), "\x80\xFF");

  // RGBA, alpha 0 makes the colour white whatever was stored.
  auto rgba = decode(make_png(1, 1, 8, 6, std::string("\x01\x02\x03\x00", 4)));
  ASSERT_TRUE(rgba);
  EXPECT_EQ(buffer8(normal(*rgba).image_data_buffer), "\xFF\xFF\xFF");
}

TEST(Png, SixteenBitKeepsTheHighByte) {
  auto im = decode(make_png(1, 1, 16, 2, "\x12\x34\x56\x78\x9a\xbc"));
  ASSERT_TRUE(im);
  EXPECT_EQ(im->image_info.image_depth, image::image_depth::depth_8bit);
  // The first byte of each pair survives and nothing is rounded up: 0x9ABC gives 0x9A although its
  // low byte is above half.
  EXPECT_EQ(buffer8(normal(*im).image_data_buffer), "\x12\x56\x9a");
}

TEST(Png, ChromaticitiesOnColourOnly) {
  std::string chrm;
  // The chunk stores each coordinate times 100000, white point first and then red, green and blue:
  // 31270 is 0.3127.
  for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) put_u32(chrm, v);
  std::string gama;
  put_u32(gama, 45455);
  auto rgb = decode(make_png(1, 1, 8, 2, "\x10\x20\x30", {{"gAMA", gama}, {"cHRM", chrm}}));
  ASSERT_TRUE(rgb);
  ASSERT_TRUE(normal(*rgb).image_data_icc_profile);
  auto c = std::get<image::png_chrm>(*normal(*rgb).image_data_icc_profile);
  EXPECT_NEAR(c.white_x, 0.3127, 1e-6);
  EXPECT_NEAR(c.gamma, 0.45455, 1e-6);
  // The colour samples stay as stored; the gamma travels with the chromaticities and is not
  // applied to them.
  EXPECT_EQ(buffer8(normal(*rgb).image_data_buffer), "\x10\x20\x30");

  // Gray: no profile, the samples gamma-corrected (file gamma 1.0 brightens).
  std::string linear;
  put_u32(linear, 100000);
  auto gray = decode(make_png(1, 1, 8, 0, "\x40", {{"gAMA", linear}, {"cHRM", chrm}}));
  ASSERT_TRUE(gray);
  EXPECT_FALSE(normal(*gray).image_data_icc_profile);
  // 0x40 is about 0.25 of full scale. Raised to 1 / 2.2, for example, it becomes about 0.53, or
  // 136, above 0x80. The cast matters where char is signed, since such a value would read as
  // negative.
  EXPECT_GT(static_cast<uint8_t>(buffer8(normal(*gray).image_data_buffer)[0]), 0x80);
}

TEST(Png, WrongProfileIsDroppedNotFatal) {
  // An iCCP chunk that no colour-management library can open.
  std::string raw = "garbage profile bytes";
  uLongf size = compressBound(raw.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(size);
  // The chunk is well formed, with the name "x", its NUL, compression method 0 and a valid deflate
  // stream, so the fault lies in the profile alone. The picture must load without it.
  auto im = decode(make_png(1, 1, 8, 2, "\x10\x20\x30", {{"iCCP", std::string("x\0\0", 3) + z}}));
  ASSERT_TRUE(im);
  EXPECT_FALSE(normal(*im).image_data_icc_profile);
}

TEST(Png, RefusesTruncationBombsAndGarbage) {
  const std::string good = make_png(4, 4, 8, 2, std::string(48, '\x55'));
  // Opaque rows land in the colour plane, rows with alpha are split as they
  // come: both paths must stop at a cut.
  for (const std::string& file : {good, make_png(4, 4, 8, 6, std::string(64, '\x55'))}) {
    // The whole file has to decode first, otherwise the failing cuts below would prove nothing.
    ASSERT_TRUE(decode(file));
    // Cut anywhere: header or data, never a success with invented pixels.
    for (size_t cut = 1; cut < file.size() - 12; cut += 3) {
      // The cuts stop short of the last 12 bytes, which are the IEND chunk, so each one loses at
      // least the end of IDAT.
      auto im = decode(file.substr(0, cut));
      ASSERT_FALSE(im) << "cut at " << cut;
      EXPECT_EQ(im.message(), "Could not load PNG file");
    }
  }
  // The 20 bytes dropped are the 12 of IEND, the 4 of IDAT's checksum and the last 4 of its data.
  // Input from a stream must be refused just like input from memory.
  std::istringstream stream(good.substr(0, good.size() - 20));
  EXPECT_FALSE(image::png::load_png(quiet_log(), image::png::png_source_font{"t"}, &stream,
                                    image::get_icc_profile::ignore_icc_profile));
  // A tiny file declaring 100000 x 100000 pixels fails at the header: the
  // header reader stops at the IDAT chunk's length and type, so the same cut
  // of a small image passes.
  const size_t up_to_idat = 8 + 25 + 8;
  // The 41 bytes are 8 of signature, 25 of IHDR, which is 13 of data with 12 of length, type and
  // checksum, and 8 for the start of IDAT.
  EXPECT_TRUE(image::png::read_png_header(data_of(good.substr(0, up_to_idat))));
  const std::string bomb = make_png(100000, 100000, 8, 0, std::string(100000, '\0'));
  EXPECT_FALSE(image::png::read_png_header(data_of(bomb.substr(0, up_to_idat))));
  EXPECT_FALSE(image::png::read_png_header(data_of("not a png at all")));
}

}  // namespace
}  // namespace zelvar
