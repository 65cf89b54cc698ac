// Feature masks, requests, shaping errors and the applicability test.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "fixture.h"

namespace zelvar::shaping_test {
namespace {

using glyphery::binary::read_error;
using glyphery::tag::make;
using namespace glyphery::gsub;

TEST(FeatureMasks, BitsTagsAndText) {
  EXPECT_EQ(feature_mask_bit(make("vert")), bit(vrt2_or_vert));
  EXPECT_EQ(feature_mask_bit(make("vrt2")), bit(vrt2_or_vert));
  // Two tags share this bit, so the way back can give just one of them: vert goes in and vrt2
  // comes out.
  EXPECT_EQ(feature_mask_tag(bit(vrt2_or_vert)), make("vrt2"));
  EXPECT_EQ(feature_mask_tag(bit(zero)), make("zero"));
  EXPECT_FALSE(feature_mask_tag(bit(liga) | bit(clig)));
  // A tag without a bit, here kern, gives an empty mask rather than an error.
  EXPECT_EQ(feature_mask_bit(make("kern")).bits, 0u);
  // Bit 50 belongs to no feature: from_stored drops it and keeps bit 0, while to_text below prints
  // it as a hex remainder after the known names.
  EXPECT_EQ(feature_mask::from_stored(uint64_t{1} << 50 | 1).bits, 1u);
  // Bits 7, 8, 11, 22, 24 and 38 are set, one for each name in the text on the next line.
  EXPECT_EQ(feature_mask::default_mask().bits, 0x4001400980u);
  EXPECT_EQ(to_text(feature_mask::default_mask()), "CALT | CCMP | CLIG | LIGA | LOCL | RLIG");
  EXPECT_EQ(to_text(bit(vrt2_or_vert)), "VRT2_OR_VERT");
  EXPECT_EQ(to_text(feature_mask{}), "(empty)");
  EXPECT_EQ(to_text(feature_mask{uint64_t{1} << 50 | 1}), "ABVF | 0x4000000000000");

  // Walking the bits from low to high has to give the features in this order, so the list pins the
  // order of the bits too.
  std::vector<uint32_t> listed;
  auto def = std::get<feature_mask>(default_feature_selection());
  for (size_t b = 0; b < 64; ++b)
    if (auto f = mask_bit_feature_info(def, b)) listed.push_back(f->feature_tag);
  EXPECT_EQ(listed, (std::vector<uint32_t>{make("calt"), make("ccmp"), make("clig"), make("liga"), make("locl"),
                                           make("rlig")}));
  // Every bit is set here, so the empty answer comes from position 45 itself.
  EXPECT_FALSE(mask_bit_feature_info({~uint64_t{0}}, 45));
}

TEST(FeatureMasks, ShapeErrorMessages) {
  EXPECT_EQ((shape_error{shaper_error::missing_dotted_circle}).message(), "indic shaping: missing dotted circle");
  EXPECT_EQ((shape_error{read_error::bad_eof}).message(), "shaping parse: end of data reached unexpectedly");
}

TEST(FeatureApplicability, AnswersWithoutChanging) {
  std::string why;
  auto liga = load_fixture("liga", why);
  auto ctx = load_fixture("context", why);
  if (!liga || !ctx) GTEST_SKIP() << why;
  struct case_ {
    const fixture* f;
    const char* feature;
    std::u32string text;
    size_t index;
    bool applies;
  };
  // The index is the glyph the feature would start at: the ligature of fi starts at 0, so 1 gives
  // false. An index past the end, 5 here, is false too and not an error.
  const case_ cases[] = {
      {&*liga, "liga", U"fi", 0, true},
      {&*liga, "liga", U"fi", 1, false},
      {&*liga, "liga", U"f\u0301i", 0, true},   // the mark is skipped
      {&*liga, "liga", U"f\u0301i", 1, false},  // and never tested itself
      {&*liga, "liga", U"fi", 5, false},
      {&*liga, "zzzz", U"fi", 0, false},
      {&*ctx, "calt", U"ad", 0, true},
      {&*ctx, "calt", U"aa", 0, false},
      {&*ctx, "ccmp", U"x", 0, true},
      {&*ctx, "liga", U"bc", 1, true},
  };
  for (const auto& c : cases) {
    auto* cache = c.f->font->gsub_cache();
    ASSERT_TRUE(cache);
    const auto* sys = glyphery::layout::lang_sys_or_default(
        glyphery::layout::script_or_dflt(*cache->layout_table.scripts, make("latn"))->table, std::nullopt);
    ASSERT_TRUE(sys);
    auto glyphs = map_text(*c.f->font, c.text);
    // The call gets these same glyphs and may only answer, so their names are compared again
    // afterwards.
    auto before = c.f->names_of(glyphs);
    auto r = feature_would_apply(*cache, c.f->font->gdef(), *sys, glyphery::tag::from_text(c.feature).value(),
                                 glyphs, c.index);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.applies) << c.feature << " " << c.index;
    EXPECT_EQ(c.f->names_of(glyphs), before);
  }
}

}  // namespace
}  // namespace zelvar::shaping_test
