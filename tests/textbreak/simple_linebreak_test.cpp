/*
 * Checks the breaking of plain text into lines no wider than a limit, mostly with a measure that
 * counts one point per code point, so that expected lines can be worked out by hand. A table of
 * small texts fixes the rules, and random texts are compared with a slower greedy search written
 * out in the test. Thai text is broken with and without the dictionary, for which the process-wide
 * library state has to be reset in between. A long text bounds the amount of measuring, and the
 * last test covers the overload that takes a settings record.
 */
#include "textbreak/simple_linebreak.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support.h"
#include "textbreak/datrie.h"
#include "textbreak/libthai.h"
#include "unicode/uax14/uax14.h"

using namespace zelvar;
using simple_linebreak::break_result;
namespace ld = resource::loader;

namespace {

// The network is off and local files are on, so a test chooses through prefix what can be found.
ld::loader loader_at(const log::log& g, const std::string& prefix) {
  return test::make_loader(g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}),
                           prefix);
}

// One point per code point.
double count_points(std::span<const char32_t> cps) { return static_cast<double>(cps.size()); }

// The default prefix names no real directory, so a test gets the installed Thai dictionary only by
// passing its prefix.
std::vector<break_result> lines(const std::string& text, double width, int max_lines = 100,
                                const std::string& prefix = "/nonexistent") {
  test::captured_log log;
  auto l = loader_at(log.g, prefix);
  return simple_linebreak::break_lines(log.g, l, count_points, width, max_lines, text);
}

}  // namespace

TEST(SimpleLinebreak, Lines) {
  struct row {
    const char* what;
    std::string text;
    double width;
    int max_lines;
    std::vector<break_result> expected;
  };
  // A break index is a byte offset into the repaired text and lies after the white space that the
  // line's text leaves out: "aaa bbb" at width 5 breaks at 4 with the text "aaa". In the last row
  // the bad byte becomes three bytes, so the first break is at 1 + 3 + 1 + 1 = 6, while the
  // measured width is 3 code points.
  const row rows[] = {
      {"fits", "aaa bbb", 10, 5, {{7, "aaa bbb"}}},
      {"two words", "aaa bbb", 5, 5, {{4, "aaa"}, {7, "bbb"}}},
      {"word cut at clusters", "abcdefgh", 3, 5, {{3, "abc"}, {6, "def"}, {8, "gh"}}},
      {"accents stay with their letter", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 3, 5,
       {{3, "e\xCC\x81"}, {6, "e\xCC\x81"}, {9, "e\xCC\x81"}}},
      {"one cluster even when too wide", "ab", 0.5, 5, {{1, "a"}, {2, "b"}}},
      {"line feed forces a break", "a\nb", 10, 5, {{2, "a"}, {3, "b"}}},
      {"only the first line", "aaa bbb ccc", 3, 1, {{4, "aaa"}}},
      {"trailing white space is not measured", "aaa   bbb", 3, 5, {{6, "aaa"}, {9, "bbb"}}},
      {"empty text", "", 10, 5, {}},
      {"invalid bytes become U+FFFD", "a\xFF" "b c", 3, 5, {{6, "a\xEF\xBF\xBD" "b"}, {7, "c"}}},
  };
  for (const auto& r : rows) EXPECT_EQ(lines(r.text, r.width, r.max_lines), r.expected) << r.what;
}

TEST(SimpleLinebreak, ThaiBreaksBetweenWordsWithTheDictionary) {
  const std::string thai = "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"  // 6 code points
                           "\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A";                      // 4 code points
  // The state of both libraries outlives a test, so it is reset before the prefix is tried.
  libthai::init_libthai();
  datrie::init_datrie();
  if (std::filesystem::exists(std::string(ZELVAR_THAI_PREFIX) + "/dict/thbrk.tri")) {
    // Width 7 holds the first word of 6 code points but not all 10. The break therefore falls at
    // the word boundary, 6 code points of 3 bytes each, at byte 18.
    auto with = lines(thai, 7, 5, ZELVAR_THAI_PREFIX);
    EXPECT_EQ(with, (std::vector<break_result>{{18, thai.substr(0, 18)}, {30, thai.substr(18)}}));
  }
  // Without this second reset the call below could still use the dictionary loaded above.
  libthai::init_libthai();
  datrie::init_datrie();
  // Without libthai the platform's own dictionary breaks still apply.
  auto without = lines(thai, 7, 5);
  // Where the platform's dictionary breaks is left open; what must hold is that the lines reach
  // the end of the text.
  ASSERT_FALSE(without.empty());
  EXPECT_EQ(without.back().break_index, thai.size());
}

// The galloping search finds what a probe of every opportunity finds, when
// widths grow with the length.
TEST(SimpleLinebreak, SameLinesAsAFullSearch) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // All of these are ASCII, so a byte offset is also a count of code points and the search below
  // can use offsets as widths. The line feed gives forced breaks, "f-g" a break inside a word, and
  // "hh  " runs of spaces.
  const char* words[] = {"a", "bb", "ccc", "dddd", "eeeeeeeee", "\n", "f-g", "hh  "};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int w = 0, n = static_cast<int>(rng() % 30); w < n; ++w) text += std::string(words[rng() % 8]) + " ";
    double width = 1 + static_cast<double>(rng() % 12);
    auto opps = uax14::linebreaks(text);
    // The greedy lines by trying every opportunity up to the next forced one.
    std::vector<break_result> expected;
    size_t start = 0, current = 0;
    // The end of a line without its trailing spaces and line feeds, never before s.
    auto trimmed = [&](size_t s, size_t e) {
      while (e > s && (text[e - 1] == ' ' || text[e - 1] == '\n')) --e;
      return e;
    };
    while (current < opps.size()) {
      // Ends at the first forced break from current on, or at the last opportunity; no line may
      // reach past it.
      size_t d = current;
      while (d + 1 < opps.size() && opps[d].opportunity != uax14::break_opportunity::mandatory_break) ++d;
      // The last opportunity that fits wins, which makes the lines greedy.
      std::optional<size_t> best;
      for (size_t i = current; i <= d; ++i)
        if (static_cast<double>(trimmed(start, opps[i].index) - start) <= width) best = i;
      // When nothing fits, the word is cut after as many characters as the width allows. At width
      // 3, "eeeeeeeee " is cut at 3 and 6; the remaining "eee" then fits up to the opportunity at
      // 10.
      size_t chosen = best ? opps[*best].index : std::min(trimmed(start, opps[d].index), start + static_cast<size_t>(width));
      if (!best && chosen == start) chosen = start + 1;
      expected.push_back({chosen, text.substr(start, trimmed(start, chosen) - start)});
      while (current < opps.size() && opps[current].index <= chosen) ++current;
      start = chosen;
    }
    ASSERT_EQ(lines(text, width, 1000), expected) << "'" << text << "' width " << width;
  }
}

// A long field value without forced breaks: each line costs about its own
// length in measured code points, not the rest of the text.
TEST(SimpleLinebreak, LongTextIsMeasuredInLinearTime) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "word ";
  size_t measured = 0;
  test::captured_log log;
  auto l = loader_at(log.g, "/nonexistent");
  auto result = simple_linebreak::break_lines(
      log.g, l,
      [&](std::span<const char32_t> cps) {
        measured += cps.size();
        return static_cast<double>(cps.size());
      },
      60, 1000000, text);
  // Twelve words measure 12 * 5 - 1 = 59 points without the last space and thirteen measure 64, so
  // at width 60 the 20000 words need 1667 lines.
  ASSERT_EQ(result.size(), 1667u);  // twelve words a line
  EXPECT_EQ(result.back().break_index, text.size());
  // The text has 100000 bytes, so the limit is 4 million code points. Measuring the whole rest of
  // the text for each line would take about 83 million.
  EXPECT_LT(measured, 40 * text.size());
}

TEST(SimpleLinebreak, FontMeasurementIsNotBuiltYet) {
  test::captured_log log;
  simple_linebreak::break_lines_info info{log.g, loader_at(log.g, "/nonexistent"), nullptr, nullptr, 10, {}, false, 100};
  // This overload takes the settings record instead of a measuring function, and has to answer
  // with an error value, not with lines.
  auto r = simple_linebreak::break_lines(info, 3, "text");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "font selection is not built yet");
}
