// Free seams against shaping: a run cut at a seam the font cannot read
// across must shape, in its two parts, as it shapes whole.
#include "fonts/shaping/seam_reach.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fonts/shaping/arabic.h"
#include "fonts/shaping/indic_class.h"
#include "fonts/shaping/shaping.h"
#include "fixture.h"
#include "support/indic_letters.h"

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

// Calls `each` with the index of each of `paths` installed here, its font
// and the reach of every lookup of it; how many fonts were.
template <class Each>
size_t each_installed(std::span<const char* const> paths, Each&& each) {
  size_t fonts = 0;
  for (size_t which = 0; which < paths.size(); ++which) {
    auto font = system_font(paths[which]);
    if (!font) continue;
    ++fonts;
    SCOPED_TRACE(paths[which]);
    auto reach = seams::reach::of(font->gsub_cache(), font->gpos_cache(), font->gdef());
    EXPECT_TRUE(reach);
    if (reach) each(which, *font, *reach);
  }
  return fonts;
}

std::vector<shaped> shape(glyphery::shaping_font::font& f, glyphery::tag::tag script, const std::u32string& text) {
  auto r = f.shape(script, std::nullopt, true, gsub::feature_mask::default_mask(), map_text(f, text));
  EXPECT_FALSE(r.error);
  return positions(f, r.infos);
}

// Each glyph's place in the order positioning reads them, one of its own.
template <class V>
std::vector<uint32_t> own_places(const V& v) {
  std::vector<uint32_t> out(v.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint32_t>(i);
  return out;
}

std::vector<uint16_t> glyph_ids(const std::vector<shaped>& v) {
  std::vector<uint16_t> out;
  for (const shaped& s : v) out.push_back(s.g);
  return out;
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
  LOAD_FIXTURE(nogdef, "nogdef");
  LOAD_FIXTURE(nogdef_marklig, "nogdef_marklig");
  const std::vector<seam_case> cases = {
      // A ligature across the seam (f|i, f|f|i, f|l) and a kerned pair
      // (a|v, v|a) bind; i|a and l|a are free.
      {"liga", liga.font, make("latn"), "afiavaffilav", {2, 4, 5, 7, 8, 11}, 3},
      // A mark stays with its base; the ligature's seam binds.
      {"marks", marks.font, make("latn"), "a\u0301bfi\u0323ab", {1, 2, 4, 5}, 1},
      // Joining forms read the neighbours, whatever the lookups.
      {"arabic", arabic.font, make("arab"), "\u0628\u0628\u0627\u0628", {1, 2, 3}, 0},
      // Without glyph classes a ligature's seams bind (f|i), the others
      // stay free (i|i, i|f); but where a mark may attach to a ligature's
      // component, the count of components a ligature gives every glyph
      // after it crosses each seam (z|b).
      {"no glyph classes", nogdef.font, make("latn"), "fiif", {1}, 2},
      {"no glyph classes, a mark on a component", nogdef_marklig.font, make("latn"), "xyzb\u0301", {1, 2, 3, 4}, 0},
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


// A seam beside a ligature is free where no lookup that skips ligatures
// may read the glyphs either side of it: two texts of f, i, l and other
// letters (with a few marks), judged from the last glyph of the first as
// shaped, a ligature or not, and the first of the second, as the line
// breaker judges a run's seams, shape apart as joined wherever the seam is
// free. DejaVu Serif and Noto Serif and Sans skip no ligatures; DejaVu
// Sans and Liberation attach marks skipping them.
TEST(SeamReach, SeamsBesideLigaturesShapeApartAsWhole) {
  const char* paths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
                         "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
  const std::u32string letters = U"fffffiiilllaAVTvo.\u0301\u0323";
  std::mt19937 rng(138);
  size_t after_ligature = 0;
  const size_t fonts = each_installed(paths, [&](size_t, glyphery::shaping_font::font& f, const seams::reach& reach) {
    auto random_text = [&] {
      std::u32string t;
      for (size_t n = 1 + rng() % 5; n > 0; --n) t += letters[rng() % letters.size()];
      return t;
    };
    for (int k = 0; k < 3000; ++k) {
      const std::u32string a = random_text(), b = random_text();
      if (!seams::stands_alone(a.back()) || !seams::stands_alone(b.front())) continue;
      std::vector<shaped> parts = shape(f, make("latn"), a);
      const std::vector<shaped> rest = shape(f, make("latn"), b);
      const auto raw_a = map_text(f, a.substr(a.size() - 1));
      const auto raw_b = map_text(f, b.substr(0, 1));
      if (parts.empty() || rest.empty() || !reach.free(parts.back().g, rest.front().g) ||
          !reach.free(raw_a[0].glyph_index, raw_b[0].glyph_index))
        continue;
      if (glyphery::layout::gdef_glyph_class(f.gdef(), parts.back().g) == 2) ++after_ligature;
      parts.insert(parts.end(), rest.begin(), rest.end());
      EXPECT_EQ(to_text(parts), to_text(shape(f, make("latn"), a + b))) << utf8::code_points_to_string(a) << "|"
                                                                  << utf8::code_points_to_string(b);
    }
  });
  if (!fonts) GTEST_SKIP() << "none of the Latin fonts is installed";
  EXPECT_GT(after_ligature, 0u);
}

// Whether the seam before character i is judged free by the joining rule.
bool joining_seam_free(glyphery::shaping_font::font& f, const seams::reach& reach, const std::u32string& text,
                       size_t i) {
  if (!seams::cuts_joining(text[i - 1], text[i])) return false;
  const auto glyphs = map_text(f, text);
  return reach.free_of_joining(glyphs[i - 1].glyph_index, glyphs[i].glyph_index);
}

// Arabic letters join their neighbours, so a seam is free of joining only
// after a letter that joins nothing forward, and before one that is no
// mark; the font's lookups, read from every form a letter can take there,
// decide the rest. Every seam judged free, in the table and in random runs
// of letters, marks, tatweel and joiners, and of every letter of the
// block, shapes apart as the run does whole.
TEST(SeamReach, ArabicSeamsFreeOfJoiningShapeApartAsWhole) {
  const char* paths[] = {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                         "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
                         "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"};
  // Whether each font frees the seam: Noto Naskh reads few of its letters
  // across a seam, an alef after a lam ending a ligature formed after the
  // joining forms; Amiri's contextual lookups, read rule by rule, free of
  // these only the seams after teh marbuta and dal; Noto Sans kerns its
  // alef, reh and waw with the letters after them, but frees the seam
  // after a dal, which may end a ligature formed late too. Of the lookups
  // the Arabic shaper applies alone, most of those seams are free in both
  // Notos: what bound them were lookups of features it never applies
  // (Noto Sans's word ligatures), which no request for them brings in.
  // The shaper's own lookups also read each letter only in the forms it can
  // take at the seam, isolated or final before it and isolated or initial
  // after it: Noto Naskh's heh and Noto Sans's alefs with hamza or madda
  // are read across the seam only in forms joined to the letter before.
  const struct {
    const char* what;
    std::string text;
    size_t at;  // the seam before this character
    // By font, with the reach of every lookup and of the Arabic
    // shaper's own.
    bool free[3], shaper_free[3];
  } rows[] = {
      {"after alef", "\u0628\u0627\u0628", 2, {true, false, false}, {true, false, true}},
      {"after waw, before beh", "\u0628\u0648\u0628", 2, {true, false, false}, {true, false, true}},
      {"after reh, before beh", "\u0628\u0631\u0628", 2, {true, false, false}, {true, false, true}},
      {"after teh marbuta", "\u0628\u0629\u0628", 2, {true, true, true}, {true, true, true}},
      {"after waw, before tatweel", "\u0628\u0648\u0640\u0628", 2, {true, false, true}, {true, false, true}},
      {"after lam-alef", "\u0628\u0644\u0627\u0628", 3, {true, false, false}, {true, false, true}},
      {"after dal, before alef (kerned)", "\u0628\u062F\u0627", 2, {false, false, true}, {false, false, true}},
      {"after dal, before beh", "\u0645\u062D\u0645\u062F\u0628", 4, {true, true, true}, {true, true, true}},
      {"after dal, before heh", "\u0628\u062F\u0647", 2, {false, true, false}, {true, true, false}},
      {"after alef, before initial heh", "\u0628\u0627\u0647\u0628", 2, {false, false, false}, {true, true, false}},
      {"after alef, before heh", "\u0628\u0627\u0647", 2, {false, false, false}, {true, true, false}},
      {"after reh, before alef with madda", "\u0628\u0631\u0622", 2, {true, false, false}, {true, false, true}},
      {"after zain, before alef with hamza", "\u0628\u0632\u0623\u0628", 2, {false, true, false}, {false, true, true}},
      {"after a dual-joining letter", "\u0628\u0628", 1, {false, false, false}, {false, false, false}},
      {"inside lam-alef", "\u0628\u0644\u0627\u0628", 2, {false, false, false}, {false, false, false}},
      {"after tatweel", "\u0628\u0640\u0628", 2, {false, false, false}, {false, false, false}},
      {"before a mark", "\u0628\u0627\u064E\u0628", 2, {false, false, false}, {false, false, false}},
      {"after a mark", "\u0628\u0627\u064E\u0628", 3, {false, false, false}, {false, false, false}},
      {"after shadda and fatha", "\u0628\u0631\u0651\u064E\u0628", 4, {false, false, false}, {false, false, false}},
      {"before ZWJ", "\u0628\u0627\u200D\u0628", 2, {false, false, false}, {false, false, false}},
      {"after ZWJ", "\u0628\u0627\u200D\u0628", 3, {false, false, false}, {false, false, false}},
      {"before ZWNJ", "\u0628\u200C\u0628", 1, {false, false, false}, {false, false, false}},
      {"after ZWNJ", "\u0628\u200C\u0628", 2, {false, false, false}, {false, false, false}},
  };
  const std::u32string letters =
      U"\u0627\u0628\u0629\u062F\u0631\u0648\u0644\u0645\u0643\u0621\u0647\u064A\u0640\u0661\u060C\u200D\u200C";
  const std::u32string marks = U"\u064E\u0650\u0651\u0652\u0654\u064B";
  const size_t fonts = each_installed(paths, [&](size_t which, glyphery::shaping_font::font& f,
                                                 const seams::reach& reach) {
    auto shaper_reach = seams::reach::of(f.gsub_cache(), f.gpos_cache(), f.gdef(), &glyphery::arabic::arabic_features());
    ASSERT_TRUE(shaper_reach);
    // The shaper takes no feature from the request: a run asking for
    // discretionary ligatures shapes as one that does not.
    const auto with_dlig = gsub::feature_mask::default_mask() | gsub::bit(gsub::dlig);
    auto apart_as_whole = [&](const std::u32string& text, size_t i) {
      std::vector<shaped> parts = shape(f, make("arab"), text.substr(0, i));
      const std::vector<shaped> rest = shape(f, make("arab"), text.substr(i));
      parts.insert(parts.end(), rest.begin(), rest.end());
      const std::string whole = to_text(shape(f, make("arab"), text));
      auto asked = f.shape(make("arab"), std::nullopt, true, with_dlig, map_text(f, text));
      return to_text(parts) == whole && to_text(positions(f, asked.infos)) == whole;
    };
    for (const auto& r : rows) {
      const std::u32string text = u32(r.text);
      const bool free = joining_seam_free(f, reach, text, r.at);
      EXPECT_EQ(free, r.free[which]) << r.what;
      const bool shaper_free = joining_seam_free(f, *shaper_reach, text, r.at);
      EXPECT_EQ(shaper_free, r.shaper_free[which]) << r.what << ", the shaper's features";
      if (free || shaper_free) EXPECT_TRUE(apart_as_whole(text, r.at)) << r.what;
    }
    // Random runs of an alphabet's letters, a mark after one in
    // `mark_odds`: how many seams the shaper's reach frees.
    std::mt19937 rng(5);
    auto random_runs = [&](const std::u32string& alphabet, int trials, size_t longest, unsigned mark_odds) {
      size_t judged = 0;
      for (int trial = 0; trial < trials; ++trial) {
        std::u32string text;
        for (size_t k = 0, n = 2 + rng() % longest; k < n; ++k) {
          text += alphabet[rng() % alphabet.size()];
          if (rng() % mark_odds == 0) text += marks[rng() % marks.size()];
        }
        for (size_t i = 1; i < text.size(); ++i) {
          const bool free = joining_seam_free(f, reach, text, i);
          const bool shaper_free = joining_seam_free(f, *shaper_reach, text, i);
          // The shaper's reach reads no more lookups than the whole font's.
          if (free) EXPECT_TRUE(shaper_free) << "trial " << trial << ", seam " << i;
          if (!shaper_free) continue;
          ++judged;
          EXPECT_TRUE(apart_as_whole(text, i)) << "trial " << trial << ", seam " << i;
        }
      }
      return judged;
    };
    EXPECT_GT(random_runs(letters, 400, 10, 3), 100u);
    // Every letter of the block, as pieces of words joined without spaces
    // bring them: each form a letter takes beside every other.
    std::u32string block;
    for (char32_t c = 0x0621; c <= 0x064A; ++c) block += c;
    EXPECT_GT(random_runs(block, 600, 14, 5), 100u);
  });
  if (fonts == 0) GTEST_SKIP() << "no Noto Naskh Arabic, Amiri or Noto Sans Arabic";
}

// A letter that joins nothing forward may end a ligature of the letters
// before it and still free the seam after it, where that ligature forms
// after the joining forms are given: it changes none. One formed before
// them keeps its first letter's joining type, which joins the letter after
// the seam to it in the run; one a lookup skipping ligatures reads past
// binds the seam too. Each seam judged bound here shapes apart otherwise
// than whole: the rule keeps only what it must.
TEST(SeamReach, ArabicSeamsAfterALigatureShapeApartAsWhole) {
  LOAD_FIXTURE(ligatures, "arabic_ligatures");
  LOAD_FIXTURE(skipped, "arabic_ligatures_skipped");
  const struct {
    const char* what;
    const fixture& font;
    std::string text;
    size_t at;
    bool free;
  } rows[] = {
      {"after a ligature formed late", ligatures, "\u0628\u062F\u0628", 2, true},
      {"after a medial ligature formed late", ligatures, "\u0628\u0628\u062F\u0628", 3, true},
      {"after a ligature formed early", ligatures, "\u0644\u0627\u0628", 2, false},
      {"after a ligature a lookup skips", skipped, "\u0628\u0628\u062F\u0628", 3, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto& f = *r.font.font;
    auto reach = seams::reach::of(f.gsub_cache(), f.gpos_cache(), f.gdef());
    ASSERT_TRUE(reach);
    const std::u32string text = u32(r.text);
    EXPECT_EQ(joining_seam_free(f, *reach, text, r.at), r.free);
    std::vector<shaped> parts = shape(f, make("arab"), text.substr(0, r.at));
    const std::vector<shaped> rest = shape(f, make("arab"), text.substr(r.at));
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(to_text(parts) == to_text(shape(f, make("arab"), text)), r.free);
  }
}

// The Indic and Khmer shapers substitute inside each syllable, so a run
// of one of their scripts cut between syllables shapes in its two parts as
// it does whole wherever the font's positioning cannot read the glyphs
// either side together: the seam lies before a consonant (a Malayalam
// chillu among them) or independent vowel, after no virama, coeng, nukta
// or joiner, and the font has no word-initial forms,
// which the syllable after the seam would take in its part alone, or that
// syllable holds no vowel sign put before its base, the only glyph given
// them. Every seam judged free, in the table and in random runs of
// consonants, vowels, signs and joiners, shapes apart as the run does
// whole, each part preprocessed as a text of its own; in Lohit and Noto
// Serif Devanagari, in Khmer OS and in the Noto fonts of the other
// scripts, Sinhala and Khmer among them, many are; in
// Noto Sans Devanagari and the Kannada fonts, whose positioning reads
// across every such seam, none, and in FreeSerif, whose positioning reads
// every glyph; in the Bengali fonts, which have word-initial forms, some
// seams before such a sign shape apart otherwise than whole. Told for the
// text at hand, from the glyphs either side, a seam whose glyphs only a
// contextual positioning lookup reads together is free where no rule of
// it can match across: so are many of Noto Sans Devanagari's, whose
// contextual rules read any glyph between a few vowel signs and a Vedic
// tone mark (among the signs of its runs here), which no run without
// such a mark holds.
TEST(SeamReach, IndicSeamsBetweenSyllablesShapeApartAsWhole) {
  // Consonants (Ra among them), independent vowels and joiners; vowel
  // signs (one put before its consonant, one in two parts outside
  // Devanagari), virama (twice, for conjuncts), nukta, bindus and visarga:
  // Devanagari's, and for each other script the letters that stand where
  // they do in its block, and a few of its own.
  const std::u32string deva_letters =
      U"\u0915\u0916\u0917\u0930\u0938\u092E\u0924\u0937\u0926\u0928\u092F\u0905\u0907\u200D\u200C";
  const std::u32string deva_signs = U"\u093E\u093F\u0940\u094B\u0941\u0947\u0948\u094D\u094D\u093C\u0902\u0901\u0903";
  struct script_letters {
    glyphery::tag::tag tag;
    std::u32string letters, signs;
  };
  auto in_block = [&](glyphery::tag::tag tag, char32_t block, const std::u32string& own_signs) {
    return script_letters{tag, test::in_indic_block(deva_letters, block), test::in_indic_block(deva_signs, block) + own_signs};
  };
  const script_letters deva{make("deva"), deva_letters, deva_signs};
  const script_letters vedic{make("deva"), deva_letters, deva_signs + U"\u0951\u0952\u1CDA"};
  const script_letters beng = in_block(make("beng"), 0x0980, U""), guru = in_block(make("guru"), 0x0A00, U"\u0A70\u0A71"),
                       gujr = in_block(make("gujr"), 0x0A80, U""), orya = in_block(make("orya"), 0x0B00, U""),
                       taml = in_block(make("taml"), 0x0B80, U"\u0BCA\u0BD7\u0B83"),
                       telu = in_block(make("telu"), 0x0C00, U"\u0C48"), knda = in_block(make("knda"), 0x0C80, U"\u0CC7"),
                       mlym_signs = in_block(make("mlym"), 0x0D00, U"\u0D4C\u0D57");
  const script_letters mlym{make("mlym"), mlym_signs.letters + U"\u0D7A\u0D7B\u0D7E", mlym_signs.signs};
  // Sinhala's and Khmer's own: consonants (Ra, Ro), independent vowels and
  // joiners; vowel signs (one put before its consonant, one in two parts),
  // virama or coeng (twice), bindus and visarga, and Khmer's register
  // shifter and a sign above.
  const script_letters sinh{make("sinh"), U"\u0D9A\u0D9B\u0D9C\u0DBB\u0DC3\u0DB8\u0DAD\u0DAF\u0DB1\u0DBA\u0D85\u0D89\u200D\u200C",
                            U"\u0DCF\u0DD9\u0DD3\u0DDC\u0DD4\u0DDA\u0DCA\u0DCA\u0D82\u0D83\u0DDD"};
  const script_letters khmr{make("khmr"), U"\u1780\u1781\u1782\u179A\u179F\u1798\u178F\u1791\u1793\u1799\u17A2\u17A5\u200D\u200C",
                            U"\u17B6\u17C1\u17C4\u17B7\u17BB\u17D2\u17D2\u17C6\u17C7\u17C9\u17CB"};
  const struct {
    const char* path;
    const script_letters& script;
    size_t least_free;  // of the random runs' seams
    // Word-initial forms ('init'), which some seams cut apart would give
    // the syllable after them.
    bool initial_forms = false;
    // Of the seams told for the text at hand, not free by the font alone.
    size_t least_told = 0;
  } fonts[] = {
      {"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", deva, 300},
      {"/usr/share/fonts/truetype/noto/NotoSerifDevanagari-Regular.ttf", deva, 300},
      {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", vedic, 0, false, 300},
      {"/usr/share/fonts/opentype/freefont/FreeSerif.otf", deva, 0, true},
      {"/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf", beng, 100, true},
      {"/usr/share/fonts/truetype/noto/NotoSerifBengali-Regular.ttf", beng, 100, true},
      {"/usr/share/fonts/truetype/noto/NotoSansGurmukhi-Regular.ttf", guru, 300},
      {"/usr/share/fonts/truetype/noto/NotoSerifGurmukhi-Regular.ttf", guru, 300},
      {"/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf", gujr, 300},
      {"/usr/share/fonts/truetype/noto/NotoSerifGujarati-Regular.ttf", gujr, 200},
      {"/usr/share/fonts/truetype/noto/NotoSansOriya-Regular.ttf", orya, 300},
      {"/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf", taml, 200},
      {"/usr/share/fonts/truetype/noto/NotoSerifTamil-Regular.ttf", taml, 200},
      {"/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf", telu, 200},
      {"/usr/share/fonts/truetype/noto/NotoSerifTelugu-Regular.ttf", telu, 200},
      {"/usr/share/fonts/truetype/noto/NotoSansKannada-Regular.ttf", knda, 300},
      {"/usr/share/fonts/truetype/noto/NotoSerifKannada-Regular.ttf", knda, 0},
      {"/usr/share/fonts/truetype/noto/NotoSansMalayalam-Regular.ttf", mlym, 300},
      {"/usr/share/fonts/truetype/noto/NotoSerifMalayalam-Regular.ttf", mlym, 300},
      {"/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf", sinh, 200},
      {"/usr/share/fonts/truetype/noto/NotoSerifSinhala-Regular.ttf", sinh, 200},
      {"/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf", khmr, 200},
      {"/usr/share/fonts/truetype/noto/NotoSerifKhmer-Regular.ttf", khmr, 200},
      {"/usr/share/fonts/truetype/khmeros/KhmerOS.ttf", khmr, 300},
  };
  // Whether the characters alone allow the seam.
  const struct {
    const char* what;
    std::string text;
    size_t at;  // the seam before this character
    bool between;
  } rows[] = {
      {"between consonants", "\u0915\u092E", 1, true},
      {"after a vowel sign put before its consonant", "\u0915\u093F\u092E", 2, true},
      {"after anusvara, before a vowel", "\u0915\u0902\u0905", 2, true},
      {"before Ra and a virama (reph)", "\u0915\u0930\u094D\u092E", 1, true},
      {"after a virama", "\u0915\u094D\u0937", 2, false},
      {"after a nukta", "\u0915\u093C\u092E", 2, false},
      {"after a virama and joiner", "\u0915\u094D\u200D\u0937", 3, false},
      {"before a vowel sign", "\u0915\u093F", 1, false},
      {"before a virama", "\u0915\u094D", 1, false},
      {"before a joiner", "\u0915\u200D\u0937", 1, false},
      {"after a Latin letter", "a\u0915", 1, false},
      {"Bengali, after a vowel sign", "\u0995\u09BF\u09AE", 2, true},
      {"Gurmukhi, after tippi", "\u0A15\u0A70\u0A2E", 2, true},
      {"Gurmukhi, after addak, which doubles the consonant after it", "\u0A15\u0A71\u0A2E", 2, false},
      {"Gujarati, between consonants", "\u0A95\u0AAE", 1, true},
      {"Oriya, after a vowel sign in two parts", "\u0B15\u0B4B\u0B2E", 2, true},
      {"Tamil, after a vowel sign in two parts", "\u0B95\u0BCA\u0BAE", 2, true},
      {"Tamil, before aytham", "\u0B95\u0B83", 1, false},
      {"Telugu, before Ra", "\u0C15\u0C30\u0C4D\u200D\u0C15", 1, true},
      {"Kannada, between consonants", "\u0C95\u0CAE", 1, true},
      {"Kannada, before Ra, which begins a text otherwise", "\u0C95\u0CB0\u0CCD\u200D\u0C95", 1, false},
      {"Malayalam, before a chillu", "\u0D15\u0D7B", 1, true},
      {"Malayalam, after a chillu", "\u0D7B\u0D15", 1, true},
      {"Malayalam, after a virama, before a chillu", "\u0D15\u0D4D\u0D7B", 2, false},
      {"Bengali, before khanda ta", "\u0995\u09CE", 1, false},
      {"Malayalam, before the dot reph", "\u0D15\u0D4E\u0D15", 1, false},
      {"Malayalam, after a vowel sign", "\u0D15\u0D46\u0D2E", 2, true},
      {"Tamil, then Malayalam", "\u0B95\u0D15", 1, false},
      {"Sinhala, between consonants", "\u0D9A\u0DB8", 1, true},
      {"Sinhala, after a vowel sign put before its consonant", "\u0D9A\u0DD9\u0DB8", 2, true},
      {"Sinhala, before Ra, virama and joiner (reph)", "\u0D9A\u0DBB\u0DCA\u200D\u0DB8", 1, true},
      {"Sinhala, after a virama", "\u0D9A\u0DCA\u0DB8", 2, false},
      {"Sinhala, after a virama and joiner", "\u0D9A\u0DCA\u200D\u0DBA", 3, false},
      {"Sinhala, then Malayalam", "\u0D9A\u0D15", 1, false},
      {"Khmer, between consonants", "\u1780\u1798", 1, true},
      {"Khmer, after a vowel sign in two parts", "\u1780\u17C4\u1798", 2, true},
      {"Khmer, after nikahit, before a vowel", "\u1780\u17C6\u17A5", 2, true},
      {"Khmer, after a coeng", "\u1780\u17D2\u1798", 2, false},
      {"Khmer, before a coeng", "\u1780\u17D2", 1, false},
      {"Khmer, after a register shifter", "\u1798\u17C9\u1780", 2, false},
      {"Khmer, then Latin", "\u1780a", 1, false},
      {"Myanmar, between consonants", "\u1000\u1019", 1, false},
  };
  for (const auto& r : rows) {
    const std::u32string text = u32(r.text);
    EXPECT_EQ(seams::cuts_syllables(text[r.at - 1], text[r.at]), r.between) << r.what;
  }
  // Noto Sans Devanagari positions a tone mark by the glyphs before it,
  // up to four, among them a short i sign and the mark its form may add:
  // with a tone mark on the glyph after the seam's, rules may match across
  // it from glyphs the text before holds, and the seam stays bound; with
  // none on either side, no rule can. Read in order, only a window that
  // does hold those glyphs at those places binds it (an i sign with
  // anusvara, two glyphs, the mark a Ra below leaves, a tone mark).
  if (auto sans = system_font("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf")) {
    auto& f = *sans;
    const seams::reach* reach = f.syllable_seams();
    ASSERT_TRUE(reach);
    const struct {
      std::u32string text;
      size_t at;  // cut before this character
      bool free, free_in_order;
    } told[] = {
        {U"\u0915\u093F\u0915\u0951", 2, false, true},
        {U"\u0915\u0915\u0915\u0951", 2, false, true},
        {U"\u0915\u093F\u0915\u093F\u0951", 2, false, true},
        {U"\u0915\u093F\u0915\u0915", 2, true, true},
        {U"\u0915\u0915\u0915\u0915", 2, true, true},
    };
    for (const auto& t : told) {
      std::vector<shaped> parts = shape(f, make("deva"), t.text.substr(0, t.at));
      const std::vector<shaped> rest = shape(f, make("deva"), t.text.substr(t.at));
      const uint16_t before = parts.back().g, after = rest.front().g;
      EXPECT_FALSE(reach->free(before, after));
      EXPECT_EQ(reach->free_for(before, after, glyph_ids(parts), glyph_ids(rest)), t.free);
      EXPECT_EQ(reach->free_for(before, after, glyph_ids(parts), glyph_ids(rest), {own_places(parts), own_places(rest)}),
                t.free_in_order);
      parts.insert(parts.end(), rest.begin(), rest.end());
      EXPECT_EQ(to_text(parts) == to_text(shape(f, make("deva"), t.text)), t.free_in_order);
    }
    // A short i sign with a tone mark in its syllable gains the mark that
    // its rules read: its glyphs but the tone mark fill, in reading order,
    // a window with a consonant and tone mark after the seam; the same
    // glyphs in another order fill none.
    std::vector<uint16_t> i_sign = glyph_ids(shape(f, make("deva"), U"\u0915\u093F\u0951"));
    const std::vector<uint16_t> rest = glyph_ids(shape(f, make("deva"), U"\u0915\u0951"));
    ASSERT_EQ(i_sign.size(), 4u);
    i_sign.pop_back();
    EXPECT_FALSE(reach->free_for(i_sign.back(), rest.front(), i_sign, rest, {own_places(i_sign), own_places(rest)}));
    std::swap(i_sign[0], i_sign[1]);
    EXPECT_TRUE(reach->free_for(i_sign.back(), rest.front(), i_sign, rest, {own_places(i_sign), own_places(rest)}));
    EXPECT_FALSE(reach->free_for(i_sign.back(), rest.front(), i_sign, rest));
    // Where the first two may stand in either order, a window may match.
    const std::vector<uint32_t> first_two_either = {0, 0, 1};
    EXPECT_FALSE(reach->free_for(i_sign.back(), rest.front(), i_sign, rest, {first_two_either, own_places(rest)}));
  }
  size_t fonts_read = 0;
  for (const auto& which : fonts) {
    auto font = system_font(which.path);
    if (!font) continue;
    ++fonts_read;
    SCOPED_TRACE(which.path);
    auto& f = *font;
    const seams::reach* reach = f.syllable_seams();
    const seams::reach* before_no_initial_form = f.syllable_seams(true);
    EXPECT_EQ(!reach, which.initial_forms || !before_no_initial_form);
    const std::u32string& letters = which.script.letters;
    const std::u32string& signs = which.script.signs;
    const glyphery::tag::tag tag = which.script.tag;
    auto shaped_text = [&](const std::u32string& t) { return shape(f, tag, shaping::preprocess_text(tag, t)); };
    std::mt19937 rng(3);
    size_t judged = 0, initial_apart = 0, told = 0;
    for (int trial = 0; trial < 300; ++trial) {
      std::u32string text;
      for (size_t k = 0, n = 2 + rng() % 12; k < n; ++k) {
        text += letters[rng() % letters.size()];
        if (rng() % 2) text += signs[rng() % signs.size()];
      }
      const std::string whole = to_text(shaped_text(text));
      for (size_t i = 1; i < text.size(); ++i) {
        if (!before_no_initial_form || !seams::cuts_syllables(text[i - 1], text[i])) continue;
        std::vector<shaped> parts = shaped_text(text.substr(0, i));
        const std::vector<shaped> rest = shaped_text(text.substr(i));
        // Told for the text, that before the seam from its start: the run
        // shapes it so.
        const bool by_text = !before_no_initial_form->free(parts.back().g, rest.front().g);
        if (by_text) {
          const uint16_t a = parts.back().g, b = rest.front().g;
          const bool in_any_order = reach && reach->free_for(a, b, glyph_ids(parts), glyph_ids(rest));
          const bool in_order = reach && reach->free_for(a, b, glyph_ids(parts), glyph_ids(rest),
                                                         {own_places(parts), own_places(rest)});
          // Read in order, the glyphs either side free every seam they
          // free in any order.
          EXPECT_TRUE(in_order || !in_any_order) << "trial " << trial << ", seam " << i;
          if (!in_order) continue;
        }
        parts.insert(parts.end(), rest.begin(), rest.end());
        if (!reach && !seams::takes_no_initial_form(text.substr(i))) {
          if (to_text(parts) != whole) ++initial_apart;
          continue;
        }
        ++(by_text ? told : judged);
        EXPECT_EQ(to_text(parts), whole) << "trial " << trial << ", seam " << i << (by_text ? ", told by text" : "");
      }
    }
    EXPECT_GE(judged, which.least_free);
    if (which.least_free == 0) EXPECT_EQ(judged, 0u);
    EXPECT_GE(told, which.least_told);
    // Where the syllable after the seam would take a word-initial form
    // apart, some such seams shape apart otherwise than whole.
    if (which.initial_forms && which.least_free > 0) EXPECT_GT(initial_apart, 0u);
  }
  if (fonts_read == 0) GTEST_SKIP() << "no Indic fonts";
}

}  // namespace
}  // namespace zelvar::shaping_test
