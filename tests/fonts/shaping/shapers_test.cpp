// The complex-script shapers on small fixture fonts whose features show
// what each shaper decided: the order of the glyphs, which glyphs a masked
// feature may act on, the joining forms and the dotted circles.
#include <gtest/gtest.h>

#include "fixture.h"
#include "fonts/shaping/indic.h"
#include "fonts/shaping/shaping.h"

namespace zelvar::shaping_test {
namespace {

using glyphery::tag::make;

struct row {
  std::u32string text;
  std::vector<std::string> glyphs;
};

void check(const char* font, const char (&script)[5], const std::vector<row>& rows) {
  std::string why;
  auto f = load_fixture(font, why);
  if (!f) GTEST_SKIP() << why;
  for (const auto& r : rows) {
    auto shaped = f->font->shape(make(script), std::nullopt, true, gsub::feature_mask::default_mask(),
                                 map_text(*f->font, r.text));
    EXPECT_FALSE(shaped.error) << shaped.error->message();
    std::string text;
    for (char32_t c : r.text) text += std::to_string(static_cast<uint32_t>(c)) + " ";
    EXPECT_EQ(f->names_of(shaped.infos), r.glyphs) << font << ": " << text;
  }
}

TEST(IndicShaper, NewScriptTags) {
  check("indic2", "deva",
        {
            {U"\u0915\u093F", {"ivowel.init", "ka"}},
            {U"A\u093F", {"A", "ivowel", "dottedcircle"}},
            {U" \u093F", {"space", "ivowel.init", "dottedcircle"}},
            {U"\u0930\u094D\u0915\u093F", {"ivowel.init", "ka", "reph"}},
            // No consonant after the reph: the ra is the base, no reph forms.
            {U"\u0930\u094D\u0902", {"ra", "virama", "anusvara"}},
            // Pre-base consonants may take below-base forms in new fonts...
            {U"\u0916\u094D\u0937", {"kha.blwf", "ssa"}},
            // ...except up to a virama and joiner, which ask for a half form.
            {U"\u0916\u094D\u200D\u0937", {"kha.half", "ssa"}},
            {U"\u0915\u094D\u0930", {"ka", "ra.blwf"}},
            {U"\u0915\u094D\u0930\u094D\u0930", {"ka", "ra.blwf", "ra.blwf"}},
            // No base: every glyph may take a half form, nothing moves.
            {U"\u0915\u094D\u0937\u094D\u200D", {"ka.half", "ssa", "virama"}},
        });
}

TEST(IndicShaper, OldScriptTagsAndNoDottedCircle) {
  uint64_t failed = glyphery::indic::failed_syllables();
  check("indic1", "deva",
        {
            // The below-base pair is offered to old fonts as ra, virama.
            {U"\u0915\u094D\u0930", {"ka", "ra.blwf"}},
            {U"\u0916\u094D\u0937", {"kha.half", "ssa"}},
            {U"\u0915\u093F", {"ivowel.init", "ka"}},
            // A broken syllable without a dotted circle glyph stays as it is.
            {U"\u093F", {"ivowel"}},
        });
  EXPECT_EQ(glyphery::indic::failed_syllables(), failed + 1);
  // A glyph not mapped from a character is refused and the run kept.
  std::string why;
  auto f = load_fixture("indic1", why);
  if (!f) GTEST_SKIP() << why;
  auto glyphs = map_text(*f->font, U"\u0915\u093F");
  glyphs[1].origin = gsub::glyph_origin::direct();
  auto refused = f->font->shape(make("deva"), std::nullopt, true, gsub::feature_mask::default_mask(), glyphs);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->message(), "indic shaping: unexpected glyph origin");
  EXPECT_EQ(f->names_of(refused.infos), (std::vector<std::string>{"ka", "ivowel"}));
  // Old fonts see the virama after the last consonant, except that in
  // Kannada a final virama keeps the order.
  check("indic1", "deva",
        {
            {U"\u0915\u094D\u092F\u094D", {"ka", "ya.pstf", "virama"}},
        });
  check("indic1", "knda",
        {
            {U"\u0C95\u0CCD\u0CAF\u0CCD", {"kka", "kvirama", "kya.pstf"}},
            {U"\u0C95\u0CCD\u0CAF", {"kka", "kya.pstf"}},
        });
}

TEST(ArabicShaper, JoiningForms) {
  check("arabic", "arab",
        {
            {U"\u0628\u0628\u0628", {"beh.init", "beh.medi", "beh.fina"}},
            {U"\u0628\u0627\u0628", {"beh.init", "alef.fina", "beh.isol"}},
            {U"\u0628\u064E\u0628", {"beh.init", "fatha", "beh.fina"}},
            {U"\u0628\u200D\u0628", {"beh.init", "beh.fina"}},
            // The copy made by 'ccmp' is passed over like a mark.
            {U"\u0643\u0628", {"beh.init", "beh.isol", "beh.fina"}},
        });
  // A glyph without a character breaks the join.
  std::string why;
  auto f = load_fixture("arabic", why);
  if (!f) GTEST_SKIP() << why;
  auto glyphs = map_text(*f->font, U"\u0628\u0020\u0628");
  glyphs[1].origin = gsub::glyph_origin::direct();
  glyphs[1].glyph_index = f->id("beh");
  auto shaped = f->font->shape(make("arab"), std::nullopt, true, gsub::feature_mask::default_mask(), glyphs);
  EXPECT_EQ(f->names_of(shaped.infos), (std::vector<std::string>{"beh.isol", "beh.isol", "beh.isol"}));
  // A font without the script is left alone.
  auto other = f->font->shape(make("syrc"), std::nullopt, true, gsub::feature_mask::default_mask(),
                              map_text(*f->font, U"\u0628\u0628"));
  EXPECT_EQ(f->names_of(other.infos), (std::vector<std::string>{"beh", "beh"}));
}

TEST(SyriacShaper, FinalAlaph) {
  check("syriac", "syrc",
        {
            {U"\u0712\u0710", {"beth.init", "alaph.fina"}},
            {U"\u0715\u0710", {"dalath", "alaph.fin3"}},
            {U"\u0717\u0710", {"he", "alaph.fin2"}},
            {U"\u0710", {"alaph"}},
            {U"\u0710\u0710", {"alaph", "alaph.fin2"}},
            {U"\u0712\u0710\u0020", {"beth.init", "alaph.fina", "space"}},
            {U"\u0712\u0710\u0020\u0712\u0710", {"beth.init", "alaph.med2", "space", "beth.init", "alaph.fina"}},
        });
}

TEST(KhmerShaper, ReorderingAndMasks) {
  check("khmer", "khmr",
        {
            {U"\u1780\u17C1", {"e", "ka"}},
            {U"\u1780\u17D2\u179A\u17C1", {"e.cfar", "ro.sub", "ka"}},
            {U"\u1780\u17D2\u1781\u17D2\u179A\u17B6", {"ro.sub", "ka", "coeng", "kha", "aa.cfar"}},
            {U"\u17C1", {"e", "dottedcircle"}},
        });
}

}  // namespace
}  // namespace zelvar::shaping_test
