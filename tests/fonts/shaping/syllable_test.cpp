// The character-level side of the complex scripts, without fonts: the
// matching combinators, Indic and Khmer syllable cutting, and the scripts'
// preprocessing of code points.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fonts/shaping/arabic.h"
#include "fonts/shaping/indic_class.h"
#include "fonts/shaping/indic_preprocess.h"
#include "fonts/shaping/khmer.h"
#include "fonts/shaping/syllable.h"
#include "fonts/shaping/thai_lao.h"

namespace zelvar::glyphery {
namespace {

using syllable::match;

// Combinators over a text of letters: 'h' halant, 'c' consonant, 'v' vowel sign.
auto letter(char l) {
  // The lambda captures l by value, so the matcher stays valid after this function has returned.
  return syllable::one<char>([l](char c) { return c == l; });
}
// The result is the number of letters taken from the front of s. Letters left over are no failure,
// and an empty match (0) is distinct from no match (nullopt).
match run(auto m, const std::string& s) { return m(std::span<const char>(s.data(), s.size())); }

TEST(SyllableCombinators, LongestMatchesAndBounds) {
  using namespace syllable;
  auto zwj = letter('j'), zwnj = letter('n');
  // A single-letter matcher needs a letter to look at, so on empty input both alternatives fail.
  EXPECT_EQ(run(either(zwj, zwnj), ""), std::nullopt);
  // The cap ends the repeat: four of the five letters are taken and the fifth is left for whatever
  // follows.
  EXPECT_EQ(run(repeat_upto(4, letter('v')), "vvvvv"), match(4));
  // Zero repetitions count as a match of length 0, so a repeat never makes the sequence around it
  // fail here.
  EXPECT_EQ(run(repeat_upto(4, letter('v')), "x"), match(0));
  // Five halant-consonant pairs, the rest empty: four pairs are taken.
  auto pair = seq(letter('h'), letter('c'));
  EXPECT_EQ(run(repeat_then(4, pair, optional(letter('x'))), "hchchchchc"), match(8));
  // The largest count after which the rest matches, not the largest count.
  EXPECT_EQ(run(repeat_then(4, pair, letter('h')), "hchchc"), match(5));
  // Neither 0, 1 nor 2 pairs leave a 'z' next, so the whole fails although the pairs alone would
  // match.
  EXPECT_EQ(run(repeat_then(4, pair, letter('z')), "hchc"), std::nullopt);
  // A prefix alternative: taken when the whole is at least as long with it.
  auto body = seq(letter('c'), optional(letter('v')));
  EXPECT_EQ(run(optional_prefix(letter('r'), body), "cv"), match(2));
  EXPECT_EQ(run(optional_prefix(letter('r'), body), "rcv"), match(3));
  // An optional part that is absent matches with length 0, and nonempty turns that into a failure.
  EXPECT_EQ(run(nonempty(optional(letter('x'))), "y"), std::nullopt);
  // No backtracking: the optional 'c' keeps its match and the sequence fails.
  EXPECT_EQ(run(seq(optional(letter('c')), letter('c')), "c"), std::nullopt);
}

// Makes one glyph per code point without a font. Only the text and the origin are filled in, so
// glyph indices carry no meaning in these tests.
std::vector<gsub::raw_glyph> glyphs_of(std::u32string_view s) {
  std::vector<gsub::raw_glyph> v;
  for (char32_t c : s) {
    gsub::raw_glyph g;
    g.unicodes = std::u32string(1, c);
    g.origin = gsub::glyph_origin::from_char(c);
    v.push_back(g);
  }
  return v;
}

// Runs as "kind:length", kind c v s y b, or "-" for glyphs outside syllables.
std::string indic_runs(std::u32string_view s) {
  auto cut = indic::cut_indic_syllables(glyphs_of(s));
  if (!cut) return "error";
  std::string out;
  for (const auto& r : *cut) {
    if (!out.empty()) out += " ";
    // The enumerator's value indexes the letters, so their order must follow the enum: 0 gives 'c'
    // and 4 gives 'b'. A new kind needs a letter here too, as index 5 would already read the
    // string's terminator.
    out += r.kind ? std::string(1, "cvsyb"[static_cast<int>(*r.kind)]) : "-";
    out += ":" + std::to_string(r.glyphs.size());
  }
  return out;
}

TEST(IndicSyllables, Cutting) {
  struct row {
    std::u32string text;
    const char* runs;
  };
  // The lengths show where a syllable ends. Seven consonants joined by six viramas make 13 glyphs:
  // the first syllable takes five consonants, each with its virama (10), and the last three glyphs
  // start another. In the last row four vowel signs fit after the consonant (5 glyphs) and the
  // fifth becomes a broken syllable of its own.
  const row rows[] = {
      {U"\u0915\u093F\u0902", "c:3"},
      {U"\u0915\u094D\u200C\u0937", "c:3 c:1"},
      {U"\u0915\u094D\u0937\u094D\u0930\u094D\u0915\u094D\u0924\u094D\u0935\u094D\u0928", "c:10 c:3"},
      {U"\u093F", "b:1"},
      {U"\u0905\u200D", "v:2"},
      {U"\u0905\u200D\u0915", "v:2 c:1"},
      {U"\u00A0\u093F", "s:2"},
      {U"AB\u0915", "-:2 c:1"},
      {U"\u09F2\u0981", "y:2"},
      {U"\u0930\u094D\u0915", "c:3"},           // reph and consonant
      {U"\u0930\u094D\u25CC\u093F", "s:4"},     // reph on a dotted circle
      {U"\u0D4E\u0D15", "c:2"},                 // Malayalam dot reph prefix
      {U"\u0915\u093F\u093F\u093F\u093F\u093F", "c:5 b:1"},
  };
  for (const auto& r : rows) EXPECT_EQ(indic_runs(r.text), r.runs) << r.runs;
  // A glyph not mapped from a character cannot be classified.
  auto g = glyphs_of(U"\u0915");
  // The unicodes field still holds the consonant, so the refusal shows that classification goes by
  // the origin alone.
  g[0].origin = gsub::glyph_origin::direct();
  EXPECT_FALSE(indic::cut_indic_syllables(g));
}

TEST(IndicSyllables, ClassTable) {
  using C = indic::indic_char_class;
  using P = indic::mark_placement;
  // Class and placement are independently optional: U+0953 has a placement but no class, U+0915
  // the reverse, and U+0041 neither.
  struct row {
    char32_t c;
    std::optional<C> cls;
    std::optional<P> placement;
  };
  const row rows[] = {
      {0x0915, C::consonant, std::nullopt},      {0x093F, C::vowel_dependent, P::left},
      {0x094D, C::virama, P::bottom},            {0x0953, std::nullopt, P::top},
      {0x0CC0, C::vowel_dependent, P::top_and_right}, {0x0D4E, C::consonant_pre_repha, std::nullopt},
      {0x1CE3, std::nullopt, P::overstruck},     {0x25CC, C::dotted_circle, std::nullopt},
      {0x1133C, C::nukta, P::bottom},            {0x0041, std::nullopt, std::nullopt},
      {0x0E01, std::nullopt, std::nullopt},      {0x111F4, C::number, std::nullopt},
  };
  for (const auto& r : rows) {
    auto info = indic::indic_char_class_of(r.c);
    EXPECT_EQ(info.cls, r.cls) << std::hex << static_cast<uint32_t>(r.c);
    EXPECT_EQ(info.placement, r.placement) << std::hex << static_cast<uint32_t>(r.c);
  }
}

// Writes "s" for a syllable or "-" for other glyphs, then an "o" for each dotted circle found in
// the run, then the length. An inserted circle counts in the length, so a lone vowel sign gives
// "so:2". With 0 as the dotted circle glyph none is inserted and the same text gives "s:1".
std::string khmer_runs(std::u32string_view s, uint16_t dotted_circle) {
  auto cut = khmer::cut_khmer_syllables(glyphs_of(s), dotted_circle);
  if (!cut) return "error";
  std::string out;
  for (const auto& r : *cut) {
    if (!out.empty()) out += " ";
    out += r.syllable ? "s" : "-";
    for (const auto& g : r.glyphs)
      if (g.origin.c == 0x25CC) out += "o";
    out += ":" + std::to_string(r.glyphs.size());
  }
  return out;
}

TEST(KhmerSyllables, Cutting) {
  struct row {
    std::u32string text;
    uint16_t dotted_circle;
    const char* runs;
  };
  std::u32string five_pairs = U"\u1780";
  // One consonant and five pairs make 11 glyphs, the longest chain the rows expect in one
  // syllable. With a sixth pair, that pair falls into a broken syllable, which gains a circle:
  // "so:3".
  for (int k = 0; k < 5; ++k) five_pairs += U"\u17D2\u1780";
  // The mark rows probe the repeat limits in the same way: two U+17CB, four vowel signs or two
  // U+17C6 stay with the consonant, and the next one starts a broken syllable with a dotted
  // circle.
  const row rows[] = {
      {U"\u1780\u17C1", 7, "s:2"},
      {U"\u17C1", 7, "so:2"},
      {U"\u17C1", 0, "s:1"},
      {U"\u1780\u17CB\u17CB\u17CB", 7, "s:3 so:2"},
      {five_pairs, 7, "s:11"},
      {five_pairs + U"\u17D2\u1780", 7, "s:11 so:3"},
      {U"\u1780\u17B7\u17B8\u17B9\u17BA\u17BB", 7, "s:5 so:2"},
      {U"\u1780\u17C6\u17C6\u17C6", 7, "s:3 so:2"},
      {U"A\u1780", 7, "-:1 s:1"},
  };
  for (const auto& r : rows) EXPECT_EQ(khmer_runs(r.text, r.dotted_circle), r.runs) << r.runs;
}

TEST(ComplexPreprocessing, Tables) {
  struct row {
    const char* what;
    // Here "in" already holds the preprocessed text, since the rows below call the lambdas while
    // the array is being built.
    std::u32string in, out;
  };
  // The preprocessing functions edit the string in place, so each lambda takes a copy and returns
  // it.
  auto arabic = [](std::u32string s) {
    arabic::preprocess_arabic(s);
    return s;
  };
  auto thai = [](std::u32string s) {
    thai_lao::preprocess_thai_lao(s);
    return s;
  };
  auto khmer = [](std::u32string s) {
    khmer::preprocess_khmer(s);
    return s;
  };
  // The array reference accepts only a four-letter tag with its terminator; a literal of another
  // length does not compile.
  auto indic = [](std::u32string s, const char (&script)[5]) {
    indic::preprocess_indic(s, tag::make(script));
    return s;
  };
  // SARA AM shows splitting and moving together: U+0E33 becomes U+0E4D and U+0E32, and U+0E4D then
  // goes back over the marks above. It passes U+0E48 and U+0E34, but stays behind U+0E38, which
  // sits below the consonant.
  const row rows[] = {
      {"arabic modifier first", arabic(U"\u0628\u0650\u0655"), U"\u0628\u0655\u0650"},
      {"arabic shadda first", arabic(U"\u0628\u064E\u0651"), U"\u0628\u0651\u064E"},
      {"arabic both modifiers", arabic(U"\u0628\u064E\u0654\u0655\u0650"), U"\u0628\u0655\u0654\u064E\u0650"},
      {"sara am", thai(U"\u0E01\u0E33"), U"\u0E01\u0E4D\u0E32"},
      {"sara am past tone", thai(U"\u0E01\u0E48\u0E33"), U"\u0E01\u0E4D\u0E48\u0E32"},
      {"sara am past two", thai(U"\u0E01\u0E34\u0E48\u0E33"), U"\u0E01\u0E4D\u0E34\u0E48\u0E32"},
      {"sara am stops at below", thai(U"\u0E01\u0E38\u0E48\u0E33"), U"\u0E01\u0E38\u0E4D\u0E48\u0E32"},
      {"lone sara am", thai(U"\u0E33"), U"\u0E4D\u0E32"},
      {"lao am", thai(U"\u0E81\u0EC8\u0EB3"), U"\u0E81\u0ECD\u0EC8\u0EB2"},
      {"two sara am", thai(U"\u0E01\u0E33\u0E02\u0E33"), U"\u0E01\u0E4D\u0E32\u0E02\u0E4D\u0E32"},
      {"thai marks sorted", thai(U"\u0E01\u0E48\u0E38"), U"\u0E01\u0E38\u0E48"},
      {"khmer split vowel", khmer(U"\u1780\u17C4"), U"\u1780\u17C1\u17C4"},
      {"kannada two-part", indic(U"\u0C95\u0CCB", "knda"), U"\u0C95\u0CC6\u0CC2\u0CD5"},
      {"sinhala two-part", indic(U"\u0D9A\u0DDD", "sinh"), U"\u0D9A\u0DD9\u0DCF\u0DCA"},
      {"forbidden pair", indic(U"\u0905\u093E", "deva"), U"\u0905\u25CC\u093E"},
      {"ra virama i", indic(U"\u0930\u094D\u0907", "deva"), U"\u0930\u094D\u25CC\u0907"},
      {"kannada reph zwj", indic(U"\u0CB0\u0CCD\u200D\u0C95", "knda"), U"\u0CB0\u200D\u0CCD\u0C95"},
      {"bengali yya", indic(U"\u09AF\u09BC", "beng"), U"\u09DF"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.in, r.out) << r.what;
}

// The preprocessing and cutting of pathological texts stay linear: a
// million SARA AM and a hundred thousand lone matras in well under the
// time a quadratic walk would need.
TEST(ComplexPreprocessing, PathologicalTextsStayLinear) {
  // The clock also covers building the input strings and glyph vectors, so the limit at the end
  // applies to the whole test.
  auto start = std::chrono::steady_clock::now();
  std::u32string am(1000000, U'\u0E33');
  thai_lao::preprocess_thai_lao(am);
  // Each SARA AM becomes two code points, so the length doubles.
  EXPECT_EQ(am.size(), 2000000u);
  std::u32string marks = U"\u0E01" + std::u32string(200000, U'\u0E48') + U"\u0E33";
  thai_lao::preprocess_thai_lao(marks);
  // The one SARA AM sends its U+0E4D back over all 200000 tone marks, to just after the consonant.
  EXPECT_EQ(marks[1], U'\u0E4D');
  auto cut = indic::cut_indic_syllables(glyphs_of(std::u32string(100000, U'\u093F')));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 25000u);  // four matras to a broken syllable
  // Only success is checked here, not the number of runs. The glyph index 5 is non-zero, so dotted
  // circles may be inserted.
  auto khmer_cut = khmer::cut_khmer_syllables(glyphs_of(std::u32string(100000, U'\u17D2')), 5);
  ASSERT_TRUE(khmer_cut);
  std::u32string split(100000, U'\u17C4');
  khmer::preprocess_khmer(split);
  // Each U+17C4 gains a U+17C1 before it, which doubles the length.
  EXPECT_EQ(split.size(), 200000u);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

}  // namespace
}  // namespace zelvar::glyphery
