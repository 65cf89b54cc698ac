// Colour and bitmap glyph images through the font object and font data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixture.h"
#include "fonts/font_data.h"
#include "fonts/fontcode/bitmap.h"

namespace zelvar::fontcode {
namespace {

using namespace test;

TEST(Bitmap, GreyExpansionKeepsPaddingPixels) {
  // A 4-bit row of width 3 is two bytes: four pixels, the last one padding.
  EXPECT_EQ(expand_grey({0xF7, 0x3F}, 4), (std::vector<uint8_t>{255, 119, 51, 255}));
  EXPECT_EQ(expand_grey({0x9C}, 2), (std::vector<uint8_t>{170, 85, 255, 0}));
}

struct sbix_glyph {
  const char* type;
  std::vector<uint8_t> data;
};

// One strike of 8 glyphs at 40 ppem; glyphs without an entry have no data.
std::vector<uint8_t> make_sbix(const std::map<uint16_t, sbix_glyph>& glyphs) {
  bytes_builder strike;
  std::vector<uint8_t> records;
  std::vector<uint32_t> offsets;
  uint32_t base = 4 + 4 * 9;
  for (uint16_t g = 0; g <= 8; ++g) {
    offsets.push_back(base + static_cast<uint32_t>(records.size()));
    if (auto it = glyphs.find(g); g < 8 && it != glyphs.end()) {
      bytes_builder r;
      r.u16(3).u16(0xFFFE).tag(it->second.type).raw(it->second.data);
      records.insert(records.end(), r.b.begin(), r.b.end());
    }
  }
  strike.u16(40).u16(72);
  for (uint32_t o : offsets) strike.u32(o);
  strike.raw(records);
  bytes_builder t;
  t.u16(1).u16(1).u32(1).u32(12).raw(strike.b);
  return t.b;
}

TEST(Bitmap, SbixImagesDupesAndUnsupportedTypes) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  auto t = basic_tables();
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
  EXPECT_EQ(one->width, 0);
  EXPECT_EQ(one->hori_offset_x, 3);
  EXPECT_EQ(one->vert_offset_y, -2);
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
  auto smiley = font_data::lookup_glyph(f, 0x1F600, true);
  ASSERT_TRUE(smiley);
  EXPECT_EQ(font_data::index_vs_selector(*smiley), 16);
  uint16_t glyph = font_data::index_vs_glyph(*smiley);
  auto image = font_data_impl::get_glyph_image(g, font_data::get_font_data_impl(f), font_data::get_font_info(f), glyph);
  ASSERT_TRUE(image.ok());
  ASSERT_TRUE(*image);
  const auto& i = **image;
  EXPECT_EQ(i.format, glyph_data_format::png);
  EXPECT_EQ(i.width, 0);
  EXPECT_GT(i.ppem_x, 0);
  ASSERT_GT(i.data.length(), 8);
  EXPECT_EQ(i.data.data()[1], 'P');
  EXPECT_EQ(i.image_hori_advance, std::optional<int>(font_data::glyph_hori_advance(f, glyph)));
  // CBDT offsets are pixels of the strike, turned into font units.
  EXPECT_NE(i.hori_offset_y, 0);
}

}  // namespace
}  // namespace zelvar::fontcode
