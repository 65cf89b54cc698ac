/*
 * Checks how counter style values are parsed, ordered, turned into text and described for list
 * markers. CSS text goes through the shared parse helper into parse_counter_style, and the
 * resulting style goes to the formatting and marker functions. Expected results sit in tables of
 * rows, and each failure message carries the style text, so a broken row can be found without a
 * debugger. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/utf8.h"
#include "css/props/counter_styles.h"
#include "support/css_value.h"

namespace zelvar::css::counter_styles {
namespace {

using css::testing::parse;
using list_styles::counter_text_limit;

// A refused text records a failure but does not stop the test: the style falls back to none, so
// the remaining rows still run.
counter_style style_of(std::string_view text) {
  auto s = parse_counter_style(parse(text));
  if (!s) ADD_FAILURE() << "refused: " << text;
  return s.value_or(counter_style(cs::none{}));
}

std::string text_of(const counter_style& s, std::int64_t n) { return utf8::code_points_to_string(format_counter(s, n)); }

TEST(CounterStyles, NamesAndFunctions) {
  // Names match by exact case, so Decimal is refused. The arguments of symbols() must be strings
  // separated by commas, and repeat() takes strings only, so the count in repeat('*', 1) is
  // refused while an empty repeat() is accepted.
  const struct {
    const char* text;
    bool ok;
  } rows[] = {
      {"decimal", true},          {"Decimal", false},        {"lower-latin", true},      {"urdu", true},
      {"asterisks", true},        {"none", true},            {"nosuchstyle", false},     {"symbols('a', 'b')", true},
      {"symbols('a' 'b')", false}, {"symbols(a)", false},    {"repeat()", true},         {"repeat('*', 1)", false},
      {"'a'", false},             {"3", false},              {"counter(x)", false},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_counter_style(parse(r.text)).has_value(), r.ok) << r.text;
  // Other spellings name the same style and so compare equal.
  EXPECT_EQ(style_of("lower-latin"), style_of("lower-alpha"));
  EXPECT_EQ(style_of("urdu"), style_of("persian"));
  EXPECT_EQ(style_of("asterisks"), style_of("repeat('*')"));
  // Alternative first, then contents; a symbol list that is a prefix first.
  EXPECT_LT(style_of("lower-roman"), style_of("lower-alpha"));
  // By contents alone 'b' would sort after 'a'; repeat still comes first because the alternative
  // is compared before the strings.
  EXPECT_LT(style_of("repeat('b')"), style_of("symbols('a')"));
  EXPECT_LT(style_of("symbols('a')"), style_of("symbols('a', 'b')"));
  EXPECT_LT(style_of("symbols('a', 'b')"), style_of("none"));
}

TEST(CounterStyles, Texts) {
  // repeat() cycles through its symbols and lengthens the run after each full cycle. With A and B,
  // 4 is the second symbol in the second cycle, giving BB, and 5 starts the third cycle, giving
  // AAA. symbols() does not cycle: 5 is past its two entries and becomes decimal. Zero, negative
  // numbers and empty symbol lists also fall back to decimal for both functions, whereas disc
  // ignores the number.
  const struct {
    const char* style;
    std::int64_t n;
    const char* text;
  } rows[] = {
      {"repeat('*')", 1, "*"},   {"repeat('*')", 3, "***"},  {"repeat('*')", 0, "0"},
      {"repeat('*')", -2, "-2"}, {"repeat('A', 'B')", 4, "BB"}, {"repeat('A', 'B')", 5, "AAA"},
      {"symbols('x', 'y')", 2, "y"}, {"symbols('x', 'y')", 5, "5"}, {"symbols('x', 'y')", 0, "0"},
      {"disc", 0, "\u2022"},     {"disc", -5, "\u2022"},     {"none", 7, ""},
      {"decimal", -12, "-12"},   {"upper-roman", 4, "IV"},   {"lower-alpha", 27, "aa"},
      {"repeat()", 3, "3"},      {"symbols()", 1, "1"},
  };
  for (const auto& r : rows) EXPECT_EQ(text_of(style_of(r.style), r.n), r.text) << r.style << " " << r.n;
}

// Every style keeps its text within the limit for the extreme values, and a
// text that would pass it is the decimal text.
TEST(CounterStyles, EveryTextIsBounded) {
  // One symbol of twice the limit is too long by itself, so even the value 1 has to fall back.
  const std::string long_symbol(2 * counter_text_limit, 'x');
  std::vector<std::string> styles = {"repeat('*')", "repeat('ab', 'c')", "symbols('x', 'y')", "repeat()",
                                     "symbols('" + long_symbol + "')", "repeat('" + long_symbol + "')"};
  for (const char* name : {"arabic-indic", "binary", "cjk-decimal", "decimal", "decimal-leading-zero", "octal",
                           "persian", "lower-hexadecimal", "upper-hexadecimal", "lower-alpha", "upper-alpha",
                           "lower-greek", "upper-greek", "lower-norwegian", "upper-norwegian", "lower-russian",
                           "upper-russian", "lower-ukrainian", "upper-ukrainian", "lower-belarusian",
                           "upper-belarusian", "lower-bulgarian", "upper-bulgarian", "lower-serbian",
                           "upper-serbian", "lower-roman", "upper-roman", "japanese-informal", "japanese-formal",
                           "simp-chinese-informal", "simp-chinese-formal", "trad-chinese-informal",
                           "trad-chinese-formal", "box", "check", "circle", "diamond", "disc", "hyphen", "square",
                           "asterisks", "none", "urdu", "lower-latin", "upper-latin"})
    styles.push_back(name);
  for (const auto& s : styles) {
    const counter_style style = style_of(s);
    // INT64_MIN has no positive counterpart in 64 bits, so a formatter that simply negates its
    // input would overflow here.
    for (std::int64_t n : {INT64_MIN, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, INT64_MAX})
      EXPECT_LE(format_counter(style, n).size(), counter_text_limit) << s.substr(0, 20) << " " << n;
  }
  // 1000 stars still fit, and one more switches to decimal.
  EXPECT_EQ(text_of(style_of("repeat('*')"), 1000), std::string(1000, '*'));
  EXPECT_EQ(text_of(style_of("repeat('*')"), 1001), "1001");
  // The limit counts characters and not repetitions: 501 copies of a two-character symbol make
  // 1002.
  EXPECT_EQ(text_of(style_of("repeat('ab')"), 501), "501");
  EXPECT_EQ(text_of(style_of("symbols('" + long_symbol + "')"), 1), "1");
}

TEST(CounterStyles, NestedValuesOutermostFirst) {
  // Input runs from the innermost counter outwards while the text reads from the outermost in, so
  // {3, 1} prints as 1.3.
  const std::int64_t innermost_first[] = {3, 1};
  EXPECT_EQ(utf8::code_points_to_string(format_counters(decimal_style(), ".", innermost_first)), "1.3");
  const std::int64_t three[] = {3, 2, 1};
  EXPECT_EQ(utf8::code_points_to_string(format_counters(style_of("upper-alpha"), "-", three)), "A-B-C");
  // With no counters there is no text at all, not even a separator.
  EXPECT_TRUE(format_counters(decimal_style(), ".", {}).empty());
}

TEST(CounterStyles, MarkerSuffixAndBidiClass) {
  const struct {
    const char* style;
    const char* suffix;
    std::uint32_t bidi;
  } rows[] = {
      {"decimal", ".", 4},          {"arabic-indic", ".", 7},    {"upper-roman", ".", 1},
      {"lower-greek", ".", 1},      {"lower-russian", "", 1},    {"japanese-formal", "", 1},
      {"disc", "", 14},             {"none", "", 14},            {"symbols('\u05d0')", "", 2},
      {"repeat('*')", "", 14},      {"symbols()", "", 4},
  };
  // The bidi class depends on the symbols as well as on the function: symbols() without entries
  // gets the same class as decimal, while a Hebrew letter as the symbol gives another one.
  for (const auto& r : rows) {
    EXPECT_EQ(marker_suffix(style_of(r.style)), r.suffix) << r.style;
    EXPECT_EQ(marker_bidi_class(style_of(r.style)), r.bidi) << r.style;
  }
}

}  // namespace
}  // namespace zelvar::css::counter_styles
