// Glyph names and subset programs through the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "fixture.h"
#include "fonts/fontcode/embed.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::fontcode {
namespace {

using namespace test;
using glyphery::tag::make;

constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector rather than an error, so the test that calls
// this checks first that the file exists.
std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Throws on failure because gtest's ASSERT macros cannot be used in a function that returns a
// value; the exception ends the running test.
std::unique_ptr<font_object> open_bytes(std::span<const uint8_t> bytes) {
  auto f = font_new(font_tables_new(bytes, 0));
  if (!f) throw std::runtime_error(f.message());
  return std::move(f).value();
}

TEST(GlyphNames, RepeatsGetNumberedSuffixes) {
  auto t = basic_tables();
  // Without post there are no stored names, so they are derived: glyph 1 is named after the
  // character the cmap gives it, and glyph 5, which has none, becomes "g" and its id.
  drop_table(t, "post");
  auto f = open(t);
  const uint16_t ids[] = {0, 1, 1, 1, 5};
  EXPECT_EQ(glyph_names(*f, ids), (std::vector<std::string>{".notdef", "A", "A.alt01", "A.alt02", "g5"}));
}

// The one encoding record of a subset's cmap and its subtable format.
std::tuple<uint16_t, uint16_t, uint16_t> cmap_shape(const font_object& subset) {
  // Two calls are needed: a null destination makes the first report the length, and the second
  // copies into a buffer of that size.
  size_t length = 0;
  table_bytes(subset, make("cmap"), nullptr, length);
  std::vector<uint8_t> cmap(length);
  table_bytes(subset, make("cmap"), cmap.data(), length);
  // Twelve bytes are the 4-byte header and one 8-byte record. Anything shorter, or with another
  // record count, gives zeros, which match no shape expected below.
  if (cmap.size() < 12 || glyphery::binary::be16(&cmap[2]) != 1) return {0, 0, 0};
  uint32_t offset = glyphery::binary::be32(&cmap[8]);
  return {glyphery::binary::be16(&cmap[4]), glyphery::binary::be16(&cmap[6]), glyphery::binary::be16(&cmap[offset])};
}

TEST(Subset, CmapByKeptCharacters) {
  if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << dejavu << " is not installed (fonts-dejavu-core)";
  auto bytes = read_file(dejavu);
  auto font = open_bytes(bytes);
  int used = 0;
  uint16_t a = lookup_glyph(*font, 'A', 0, false, used);
  uint16_t han = lookup_glyph(*font, 0x4E00, 0, false, used);
  ASSERT_NE(a, 0);
  EXPECT_EQ(han, 0) << "DejaVu Sans has no Han";
  uint16_t alpha = lookup_glyph(*font, 0x03B1, 0, false, used);

  // A glyph's place in this list becomes its id in the subset, so alpha, at index 2, must be found
  // as glyph 2.
  std::vector<uint16_t> ids{0, a, alpha};
  auto bmp = subset(*font, false, false, ids);
  ASSERT_TRUE(bmp.ok()) << bmp.message();
  auto sub = open_bytes(bmp->span());
  EXPECT_EQ(cmap_shape(*sub), std::make_tuple(uint16_t{0}, uint16_t{3}, uint16_t{4}));
  EXPECT_EQ(lookup_glyph(*sub, 0x03B1, 0, false, used), 2);

  // Mac Roman only: alpha is dropped, and a new id above 255 is kept whole
  // by a format 6 subtable instead of losing its high byte in format 0.
  std::vector<uint16_t> many(300);
  // Glyphs 0 to 299 are listed, then the glyph of 'A' is taken out and put last. Its new id is 299
  // if it was among them and 300 if not, above 255 either way.
  std::iota(many.begin(), many.end(), uint16_t{0});
  std::erase(many, a);
  many.push_back(a);
  auto mac = subset(*font, false, true, many);
  ASSERT_TRUE(mac.ok()) << mac.message();
  auto mac_font = open_bytes(mac->span());
  auto [platform, encoding, format] = cmap_shape(*mac_font);
  EXPECT_EQ(platform, 1);
  EXPECT_EQ(encoding, 0);
  EXPECT_EQ(format, 6);
  EXPECT_EQ(lookup_glyph(*mac_font, 'A', 0, false, used), many.size() - 1);
}

TEST(Subset, FailuresCarryTheReadText) {
  auto t = basic_tables();
  drop_table(t, "cmap");
  set_table(t, "CFF ", {1, 0, 4, 1});
  auto bytes = sfnt(t);
  // Stays a plain table source, because font_new refuses a font without a cmap and open() could
  // not deliver one.
  auto source = font_tables_new(bytes, 0);
  const uint16_t ids[] = {0, 1};
  // No cmap: refused although a CFF subset would not carry one.
  EXPECT_EQ(subset(*source, false, false, ids).message(), "an expected data value was missing");

  auto no_post = basic_tables();
  drop_table(no_post, "post");
  // A font without post opens normally, so here the refusal comes from subset itself.
  auto f = open(no_post);
  EXPECT_EQ(subset(*f, false, false, ids).message(), "an expected data value was missing");
}

}  // namespace
}  // namespace zelvar::fontcode
