// Colour and bitmap glyph images through the font object and font data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixture.h"
#include "fonts/font_data.h"
#include "fonts/font_data_impl.h"
#include "fonts/fontcode/bitmap.h"

namespace zelvar::fontcode {
namespace {

using namespace test;

TEST(Bitmap, GreyExpansionKeepsPaddingPixels) {
  // A 4-bit row of width 3 is two bytes: four pixels, the last one padding.
  EXPECT_EQ(expand_grey({0xF7, 0x3F}, 4), (std::vector<uint8_t>{255, 119, 51, 255}));
  // Samples are stretched to the full 0 to 255 range, 4-bit values by 17 and 2-bit values by 85.
  // 0x9C is 10 01 11 00 in bits, so the samples 2, 1, 3, 0 become 170, 85, 255, 0.
  EXPECT_EQ(expand_grey({0x9C}, 2), (std::vector<uint8_t>{170, 85, 255, 0}));
}

// One image record of a strike. type is the four-character tag written in front of data; for
// "dupe" the data is the big-endian id of the glyph whose image is shared.
struct sbix_glyph {
  const char* type;
  std::vector<uint8_t> data;
};

// One strike of 8 glyphs at 40 ppem; glyphs without an entry have no data.
std::vector<uint8_t> make_sbix(const std::map<uint16_t, sbix_glyph>& glyphs) {
  bytes_builder strike;
  std::vector<uint8_t> records;
  std::vector<uint32_t> offsets;
  // Glyph offsets count from the start of the strike. Four bytes of ppem and resolution and nine
  // 32-bit offsets come first, so the first record lies at 40.
  uint32_t base = 4 + 4 * 9;
  // Runs one past the last glyph, because a record's length is the difference between two
  // neighbouring offsets. A glyph without an entry adds nothing to records, so the next offset
  // repeats and its length is zero. The test g < 8 keeps the closing offset from ever getting a
  // record.
  for (uint16_t g = 0; g <= 8; ++g) {
    offsets.push_back(base + static_cast<uint32_t>(records.size()));
    if (auto it = glyphs.find(g); g < 8 && it != glyphs.end()) {
      bytes_builder r;
      // The record starts with its origin offsets, 3 and 0xFFFE, which is -2 as a signed 16-bit
      // value. The test reads them back as hori_offset_x and vert_offset_y.
      r.u16(3).u16(0xFFFE).tag(it->second.type).raw(it->second.data);
      records.insert(records.end(), r.b.begin(), r.b.end());
    }
  }
  strike.u16(40).u16(72);
  for (uint32_t o : offsets) strike.u32(o);
  strike.raw(records);
  bytes_builder t;
  // Version, flags, a strike count of one and the strike's offset take 2 + 2 + 4 + 4 bytes, hence
  // the offset 12.
  t.u16(1).u16(1).u32(1).u32(12).raw(strike.b);
  return t.b;
}

TEST(Bitmap, SbixImagesDupesAndUnsupportedTypes) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  auto t = basic_tables();
  // Glyph 2 names glyph 1, which has an image; glyph 3 names glyph 2, itself a dupe, so a lookup
  // that followed chains would wrongly succeed there. Glyph 5 has no entry, and glyph 6 has one
  // byte where a glyph id takes two.
  set_table(t, "sbix", make_sbix({{1, {"png ", png}},
                                  {2, {"dupe", {0, 1}}},
                                  {3, {"dupe", {0, 2}}},
                                  {4, {"jpg ", {1, 2, 3}}},
                                  {6, {"dupe", {0}}}}));
  auto f = open(t);
  auto one = get_bitmap_glyph(*f, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->data_format, glyph_data_format::png);
  EXPECT_EQ(one->data, png);
  EXPECT_EQ(one->ppem_x, 40);
  // An sbix record states no pixel size, so the width stays 0 until the PNG itself is decoded.
  EXPECT_EQ(one->width, 0);
  EXPECT_EQ(one->hori_offset_x, 3);
  EXPECT_EQ(one->vert_offset_y, -2);
  // The advance and the ascender come from the fixture's hmtx and hhea, not from the strike: 500 +
  // 10 * 1 for glyph 1, and 800.
  EXPECT_EQ(one->hori_advance, 510);
  EXPECT_EQ(one->hori_ascender, 800);
  EXPECT_EQ(one->vert_advance, -1) << "no vertical metrics";
  EXPECT_EQ(one->vert_ascender, 0);

  auto dupe = get_bitmap_glyph(*f, 2);
  ASSERT_TRUE(dupe) << "a dupe shares the glyph it names";
  EXPECT_EQ(dupe->data, png);
  EXPECT_EQ(get_bitmap_glyph(*f, 3), nullptr) << "a dupe of a dupe";
  EXPECT_EQ(get_bitmap_glyph(*f, 4), nullptr) << "JPEG is not supported";
  EXPECT_EQ(get_bitmap_glyph(*f, 5), nullptr);
  EXPECT_EQ(get_bitmap_glyph(*f, 6), nullptr) << "a short dupe record";

  int used = 0;
  EXPECT_EQ(lookup_glyph(*f, 'A', 16, true, used), 1) << "VS16 is satisfiable with colour images";

  EXPECT_EQ(get_bitmap_glyph(*open(basic_tables()), 1), nullptr) << "no image tables";
}

TEST(Bitmap, ColourEmojiFromCbdt) {
  constexpr const char* path = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (fonts-noto-color-emoji)";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const log::log g = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  auto data = font_data::load_font_data(g, font_tables_new(bytes, 0));
  ASSERT_TRUE(data.ok()) << data.message();
  auto& f = **data;
  EXPECT_EQ(font_data::get_font_info(f).glyph_format, fonts::glyph_format::bitmap_images);
  // The result packs the glyph index together with the variation selector that was used, and the
  // two index_vs functions take it apart. No selector is given here, so 16 is the emoji
  // presentation chosen for this character.
  auto smiley = font_data::lookup_glyph(f, 0x1F600, true);
  ASSERT_TRUE(smiley);
  EXPECT_EQ(font_data::index_vs_selector(*smiley), 16);
  uint16_t glyph = font_data::index_vs_glyph(*smiley);
  auto image = font_data_impl::get_glyph_image(g, font_data::get_font_data_impl(f), font_data::get_font_info(f), glyph);
  ASSERT_TRUE(image.ok());
  ASSERT_TRUE(*image);
  const auto& i = **image;
  EXPECT_GT(i.ppem_x, 0);
  const auto* bitmap = std::get_if<fonts::bitmap_image>(&i.data);
  ASSERT_TRUE(bitmap) << "the PNG strike decodes to pixels";
  EXPECT_GT(bitmap->image.image_info.image_width, 8);
  EXPECT_GT(bitmap->image.image_info.image_height, 8);
  EXPECT_EQ(i.image_hori_advance, std::optional<int>(font_data::glyph_hori_advance(f, glyph)));
  // CBDT offsets are pixels of the strike, turned into font units.
  EXPECT_NE(i.hori_offset_y, 0);
}

// A 2 x 1 RGBA PNG: opaque red, half-transparent blue.
const std::vector<uint8_t> tiny_png = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03,
    0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The variant's alternatives keep their raw bytes in data, so one generic visitor serves the
// different pixel depths. Its explicit reference return type makes d refer into b, and the bytes
// are copied once, into the returned vector.
std::vector<uint8_t> buffer_bytes(const image::image_buffer& b) {
  const bytes::bytes& d = std::visit([](const auto& v) -> const bytes::bytes& { return v.data; }, b);
  return {d.data(), d.data() + d.length()};
}

TEST(GlyphImage, DecodesEachFormatOrNamesTheFailure) {
  const log::log g = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  using F = glyph_data_format;
  using D = image::image_depth;
  // One case for decode_glyph_image. The default member values let rows that fail, and the PNG and
  // SVG rows, leave out depth, pixels and alpha.
  struct row {
    const char* what;
    F format;
    uint8_t width, height;
    std::vector<uint8_t> data;
    std::string error;  // empty: decodes
    D depth = D::depth_8bit;
    std::vector<uint8_t> pixels = {};  // the colour buffer, for bitmaps
    bool alpha = false;
  };
  // The PNG and SVG rows give a size of 0 x 0 because their data carries its own. The short rows
  // miss their size clearly: 4 x 2 grey needs 8 bytes and has 3, and 2 x 2 RGBA needs 16 and has
  // 4.
  const row rows[] = {
      {"1-bit rows of whole bytes", F::one_bit_grey, 3, 2, {0xA0, 0x40}, "", D::depth_1bit, {0xA0, 0x40}},
      // Width 3 from 4-bit data expands to four pixels a row: the padding pixel goes.
      {"expanded grey at its stride", F::eight_bit_grey, 3, 2, {1, 2, 3, 99, 4, 5, 6, 99}, "", D::depth_8bit,
       {1, 2, 3, 4, 5, 6}},
      {"opaque RGBA drops its alpha", F::rgba, 1, 1, {10, 20, 30, 255}, "", D::depth_8bit, {10, 20, 30}},
      {"RGBA with alpha", F::rgba, 2, 1, {10, 20, 30, 255, 1, 2, 3, 0}, "", D::depth_8bit, {10, 20, 30, 1, 2, 3},
       true},
      {"PNG", F::png, 0, 0, tiny_png, ""},
      {"SVG", F::svg, 0, 0, {'<', 's', 'v', 'g', '/', '>'}, ""},
      {"short grey", F::eight_bit_grey, 4, 2, {1, 2, 3}, "unable to read bitmap [7]: image data too short"},
      {"short RGBA", F::rgba, 2, 2, {1, 2, 3, 4}, "unable to convert bitmap [7] to rgb: image data too short"},
      {"empty bitmap", F::one_bit_grey, 0, 5, {}, "unable to read bitmap [7]: empty bitmap"},
      {"bad PNG", F::png, 0, 0, {0x89, 'P', 'N', 'G'}, "unable to load PNG glyph [7]: Could not load PNG file"},
      {"bad SVG", F::svg, 0, 0, {'<', 's', 'v', 'g', '>'}, "could not load SVG image"},
  };
  for (const row& r : rows) {
    glyph_image_record rec;
    rec.data_format = r.format;
    rec.width = r.width;
    rec.height = r.height;
    rec.data = r.data;
    // The glyph index 7 turns up in most of the expected messages, so changing it here means
    // changing the table's texts too.
    auto out = font_data_impl::decode_glyph_image(g, "Family", 7, rec);
    if (!r.error.empty()) {
      ASSERT_FALSE(out.ok()) << r.what;
      EXPECT_EQ(out.message(), r.error) << r.what;
      continue;
    }
    ASSERT_TRUE(out.ok()) << r.what << ": " << out.message();
    if (r.format == F::svg) {
      const auto* svg = std::get_if<fonts::unparsed_svg>(&out->data);
      ASSERT_TRUE(svg && svg->document) << r.what;
      continue;
    }
    // std::get throws when the variant holds another kind, so an image decoded to the wrong type
    // fails the test instead of being read as pixels.
    const auto& img = std::get<fonts::bitmap_image>(out->data).image;
    const auto& data = std::get<image::image_data_normal>(img.image_data);
    // The size is compared with what tiny_png contains, since r.width is 0 for this row. Its
    // half-transparent pixel is why an alpha channel has to be there.
    if (r.format == F::png) {
      EXPECT_EQ(img.image_info.image_width, 2) << r.what;
      EXPECT_EQ(img.image_info.image_height, 1) << r.what;
      EXPECT_TRUE(data.image_data_alpha) << r.what;
      continue;
    }
    EXPECT_EQ(img.image_info.image_width, r.width) << r.what;
    EXPECT_EQ(img.image_info.image_depth, r.depth) << r.what;
    EXPECT_EQ(buffer_bytes(data.image_data_buffer), r.pixels) << r.what;
    EXPECT_EQ(data.image_data_alpha.has_value(), r.alpha) << r.what;
  }
}

TEST(GlyphImage, AdvancesReadThroughTheirLow16Bits) {
  const log::log g = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  glyph_image_record rec;
  rec.data_format = glyph_data_format::svg;
  rec.data = {'<', 's', 'v', 'g', '/', '>'};
  rec.hori_advance = -1;
  // This is 0x101F4, whose low 16 bits are 0x01F4, that is 500. The -1 above keeps 0xFFFF, which
  // reads as -1 again and comes out as no advance.
  rec.vert_advance = 0x10000 + 500;
  auto out = font_data_impl::decode_glyph_image(g, "Family", 1, rec);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->image_hori_advance, std::nullopt);
  EXPECT_EQ(out->image_vert_advance, std::optional<int>(500));
}

}  // namespace
}  // namespace zelvar::fontcode
