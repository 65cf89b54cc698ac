// The text side of the shaping front end: script tags, tag texts, script
// runs, mark reordering and the character classes behind it.
#include <gtest/gtest.h>

#include "fonts/glyphery/tag.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/shaping.h"
#include "fonts/shaping/tags.h"
#include "unicode/script.h"

namespace zelvar::shaping {
namespace {

// Compares text functions with literal results, without loading a font. Script numbers become tags
// through script_tag, script_runs cuts text into runs while run_script gives one answer for a
// whole text, and preprocess_text sorts marks by the classes that char_class gives. The tests
// share no state, so their order does not matter.
std::string tag_text(uint32_t t) { return glyphery::tag::display(t); }

TEST(ShapingFrontEnd, ScriptTagsAndTagTexts) {
  // Numbers may share a tag: 0 and 1 both give 'adlm', 52 and 60 both 'kana'. Shorter tags keep
  // their padding blanks in the expected text.
  const std::pair<uint32_t, const char*> scripts[] = {{4, "arab"}, {68, "lao "}, {161, "DFLT"}, {1, "adlm"},
                                                      {52, "kana"}, {60, "kana"}, {158, "yi  "}, {0, "adlm"},
                                                      {29, "deva"}};
  for (auto [n, t] : scripts) EXPECT_EQ(tag_text(script_tag(n)), t) << n;
  using tags::tag_from_string;
  EXPECT_EQ(tag_from_string(U"liga"), glyphery::tag::make("liga"));
  EXPECT_EQ(tags::lao, glyphery::tag::make("lao "));
  EXPECT_EQ(tags::CFF, glyphery::tag::make("CFF "));
  EXPECT_EQ(tags::HYE0, glyphery::tag::make("HYE0"));
  EXPECT_EQ(tag_text(tag_from_string(U"ss1")), "ss1 ");
  // Zero is the refusal value: for five characters, for none, and for a tab.
  EXPECT_EQ(tag_from_string(U"ligat"), 0u);
  EXPECT_EQ(tag_from_string(U""), 0u);
  EXPECT_EQ(tag_from_string(U"a\tb"), 0u);
  // Tags compare as numbers with the first letter weighing most: 'D' is 0x44 and 'l' 0x6C.
  EXPECT_LT(tag_from_string(U"DFLT"), tag_from_string(U"latn"));
}

TEST(ShapingFrontEnd, ScriptRuns) {
  struct run_case {
    std::u32string text;
    std::vector<std::u32string> runs;
  };
  // Leading spaces or a leading mark join the run after them, and "!" stays with the letters
  // before it, but ", " between two scripts is a run of its own.
  const run_case cases[] = {
      {U"", {}},
      {U"abc", {U"abc"}},
      {U"  abc", {U"  abc"}},
      {U"abc, \u0434\u0430", {U"abc", U", ", U"\u0434\u0430"}},
      {U"abc def", {U"abc def"}},
      {U"abc!", {U"abc!"}},
      {U"\u0434\u0301", {U"\u0434\u0301"}},
      {U"\u0301abc", {U"\u0301abc"}},
      {U"\u0B95\U00011303\u0B95", {U"\u0B95\U00011303\u0B95"}},
  };
  for (const auto& c : cases) {
    std::vector<std::u32string> got;
    for (auto& [s, t] : script_runs(c.text)) got.push_back(t);
    EXPECT_EQ(got, c.runs);
  }
  // No value means empty or mixed text; blanks alone still answer 161.
  EXPECT_FALSE(run_script(U""));
  EXPECT_EQ(run_script(U"  "), 161u);
  EXPECT_EQ(run_script(U"a \u0301b"), 69u);
  EXPECT_FALSE(run_script(U"a\u0434"));
  // ASCII is read from a table: each code point alone, and beside a Latin
  // and a Cyrillic letter, must give what its own script says.
  for (char32_t c = 0; c < 128; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    const auto own = static_cast<uint32_t>(unicode::script::char_script(c));
    // Both numbers count as neutral, yet a lone character of either kind reports 161.
    const bool neutral = own == 160 || own == 161;
    EXPECT_EQ(run_script(std::u32string(1, c)), neutral ? 161u : own);
    EXPECT_EQ(run_script(std::u32string(1, c) + U"a"), neutral || own == 69 ? std::optional<uint32_t>(69) : std::nullopt);
    EXPECT_EQ(run_script(std::u32string(1, c) + U"\u0434").has_value(), neutral);
  }
}

TEST(ShapingFrontEnd, MarksInCanonicalOrder) {
  uint32_t latn = script_tag(69), hebr = script_tag(51);
  EXPECT_EQ(preprocess_text(latn, U"abc"), U"abc");
  // Below (220) before above (230); the order within a class is kept.
  EXPECT_EQ(preprocess_text(latn, U"a\u0301\u0323\u0300b"), U"a\u0323\u0301\u0300b");
  // Hebrew points sort by their renumbered classes: dagesh (21 -> 12)
  // before patah (17 -> 20).
  EXPECT_EQ(preprocess_text(hebr, U"\u05D1\u05B7\u05BC"), U"\u05D1\u05BC\u05B7");

  using glyphery::char_class::modified_combining_class;
  // Sheva moves from canonical class 10 to 22 and Thai sara u from 103 to 3, while the acute keeps
  // 230.
  EXPECT_EQ(modified_combining_class(0x05B0), 22);
  EXPECT_EQ(modified_combining_class(0x0301), 230);
  EXPECT_EQ(modified_combining_class(0x0041), 0);
  EXPECT_EQ(modified_combining_class(0x0E38), 3);
  EXPECT_TRUE(glyphery::char_class::has_non_mark(std::u32string_view(U"\u0301a")));
  EXPECT_FALSE(glyphery::char_class::has_non_mark(std::u32string_view(U"\u0301\u0300")));
  EXPECT_FALSE(glyphery::char_class::has_non_mark(std::u32string_view(U"")));
  EXPECT_EQ(glyphery::char_class::shaper_class(glyphery::tag::make("latn")),
            glyphery::char_class::shaper::default_shaper);
  EXPECT_EQ(glyphery::char_class::shaper_class(glyphery::tag::make("lao ")), glyphery::char_class::shaper::thai_lao);
}

}  // namespace
}  // namespace zelvar::shaping
