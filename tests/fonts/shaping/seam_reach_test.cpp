// Free seams against shaping: a run cut at a seam the font cannot read
// across must shape, in its two parts, as it shapes whole.
#include "fonts/shaping/seam_reach.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fixture.h"

namespace zelvar::shaping_test {
namespace {

using glyphery::tag::make;
namespace seams = glyphery::seam_reach;

std::u32string u32(const std::string& s) {
  auto cps = utf8::decode_to_list(s, {});
  return std::u32string(cps.begin(), cps.end());
}

std::shared_ptr<glyphery::shaping_font::font> system_font(const std::string& path, size_t index = 0) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto f = glyphery::shaping_font::font::open(bytes, index);
  return f ? *f : nullptr;
}

std::vector<shaped> shape(glyphery::shaping_font::font& f, glyphery::tag::tag script, const std::u32string& text) {
  auto r = f.shape(script, std::nullopt, true, gsub::feature_mask::default_mask(), map_text(f, text));
  EXPECT_FALSE(r.error);
  return positions(f, r.infos);
}

struct seam_case {
  const char* name;
  std::shared_ptr<glyphery::shaping_font::font> font;
  glyphery::tag::tag script;
  std::string text;
  // Seams (before character i) that must not be free: the font reads
  // across them, or a character beside them does not stand alone.
  std::vector<size_t> bound;
  // How many seams at least must be free.
  size_t least_free;
};

// Every seam judged free cuts the run into parts that shape as it does
// whole; the seams listed as bound are judged so.
void check(const seam_case& c) {
  SCOPED_TRACE(c.name);
  auto& f = *c.font;
  auto reach = seams::reach::of(f.gsub_cache(), f.gpos_cache(), f.gdef());
  ASSERT_TRUE(reach);
  const std::u32string text = u32(c.text);
  const auto glyphs = map_text(f, text);
  ASSERT_EQ(glyphs.size(), text.size());
  const std::vector<shaped> whole = shape(f, c.script, text);
  size_t free = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const bool is_free = seams::stands_alone(text[i - 1]) && seams::stands_alone(text[i]) &&
                         reach->free(glyphs[i - 1].glyph_index, glyphs[i].glyph_index);
    const bool listed = std::find(c.bound.begin(), c.bound.end(), i) != c.bound.end();
    if (listed) EXPECT_FALSE(is_free) << "seam " << i;
    if (!is_free) continue;
    ++free;
    std::vector<shaped> parts = shape(f, c.script, text.substr(0, i));
    const std::vector<shaped> rest = shape(f, c.script, text.substr(i));
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(to_text(parts), to_text(whole)) << "seam " << i;
  }
  EXPECT_GE(free, c.least_free);
}

#define LOAD_FIXTURE(var, name)                   \
  std::string var##_why;                          \
  auto var##_opt = load_fixture(name, var##_why); \
  if (!var##_opt) GTEST_SKIP() << var##_why;      \
  const fixture& var = *var##_opt

TEST(SeamReach, FixtureSeamsShapeApartAsWhole) {
  LOAD_FIXTURE(liga, "liga");
  LOAD_FIXTURE(marks, "marks");
  LOAD_FIXTURE(arabic, "arabic");
  const std::vector<seam_case> cases = {
      // A ligature across the seam (f|i, f|f|i, f|l) and a kerned pair
      // (a|v, v|a) bind; i|a and l|a are free.
      {"liga", liga.font, make("latn"), "afiavaffilav", {2, 4, 5, 7, 8, 11}, 3},
      // A mark stays with its base; the ligature's seam binds.
      {"marks", marks.font, make("latn"), "a\u0301bfi\u0323ab", {1, 2, 4, 5}, 1},
      // Joining forms read the neighbours, whatever the lookups.
      {"arabic", arabic.font, make("arab"), "\u0628\u0628\u0627\u0628", {1, 2, 3}, 0},
  };
  for (const auto& c : cases) check(c);
}

TEST(SeamReach, SystemFontSeamsShapeApartAsWhole) {
  auto cjk = system_font("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc");
  auto latin = system_font("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  if (!cjk || !latin) GTEST_SKIP() << "no Noto Serif CJK or DejaVu Serif";
  const std::vector<seam_case> cases = {
      // Plain Han and kana with CJK punctuation: every seam between
      // ideographs is free.
      {"cjk", cjk, make("hani"), "一严乊乯五亹仞伃伨位佲侗侼信倆倫偐偵傚傿", {}, 19},
      {"cjk punctuation", cjk, make("hani"), "信倆。倫偐、「偵傚」あいう", {}, 3},
      // Class-kerned Latin: a pair kerned across the seam binds it (A|V,
      // V|A, T|o).
      {"latin", latin, make("latn"), "AVATowxyz", {1, 2, 4}, 0},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
}  // namespace zelvar::shaping_test
