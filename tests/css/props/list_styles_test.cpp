/*
 * Checks how counter values turn into list marker text in the numeric, alphabetic and algorithmic
 * styles, along with the marker glyphs and suffixes. Most tests run a table of style, value and
 * expected text through a formatter and compare the result as UTF-8. Many rows sit at the edge of
 * what a style can write, where plain decimal text is expected instead. The last test sweeps the
 * styles by enum number and checks only the text length at extreme values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/utf8.h"
#include "css/props/list_styles.h"

namespace zelvar::css::list_styles {
namespace {

using num = list_style_numeric;
using alpha = list_style_alphabetic;
using algo = list_style_algorithmic;

// The style formatters return code points while the tables hold UTF-8, so results are converted
// before comparing. Where a test calls size() on the raw result, it counts code points and not
// bytes.
std::string text(const unicodes& u) { return utf8::code_points_to_string(u); }

// The magnitude of this value does not fit in a signed 64-bit integer, so a formatter that simply
// negated its input would overflow. The rows using it pin down the sign handling.
constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();

TEST(ListStyles, NumericStyles) {
  struct row {
    num style;
    std::int64_t value;
    std::string expected;
  };
  // The leading zero style pads to two digits without counting the sign: 7 gives "07", -5 gives
  // "-05", and -12 is left as it is. Zero must still yield a digit in every style listed with it,
  // and negative values keep a plain "-" even before non-Latin digits.
  const row rows[] = {
      {num::decimal, 0, "0"},
      {num::decimal, -42, "-42"},
      {num::decimal_leading_zero, 0, "00"},
      {num::decimal_leading_zero, 7, "07"},
      {num::decimal_leading_zero, -5, "-05"},
      {num::decimal_leading_zero, -12, "-12"},
      {num::decimal_leading_zero, 100, "100"},
      {num::decimal_leading_zero, k_min, "-9223372036854775808"},
      {num::binary, -5, "-101"},
      {num::binary, 0, "0"},
      {num::octal, 8, "10"},
      {num::lower_hexadecimal, -255, "-ff"},
      {num::upper_hexadecimal, -255, "-FF"},
      {num::lower_hexadecimal, k_min, "-8000000000000000"},
      {num::upper_hexadecimal, k_max, "7FFFFFFFFFFFFFFF"},
      {num::arabic_indic, 0, "\u0660"},
      {num::arabic_indic, -5, "-\u0665"},
      {num::persian, 1204, "\u06F1\u06F2\u06F0\u06F4"},
      {num::cjk_decimal, 0, "\u3007"},
      {num::cjk_decimal, 2024, "二〇二四"},
  };
  for (const row& r : rows)
    EXPECT_EQ(text(format_numeric(r.style, r.value)), r.expected) << static_cast<int>(r.style) << " " << r.value;
  // The magnitude is 2^63, a one followed by 63 zeros in binary. With the sign that makes 65 code
  // points, the bound used for numeric styles in the last test.
  EXPECT_EQ(text(format_numeric(num::binary, k_min)), "-1" + std::string(63, '0'));
  // A sign and 19 digits, counted as code points.
  EXPECT_EQ(format_numeric(num::cjk_decimal, k_min).size(), 20u);
}

TEST(ListStyles, AlphabeticStyles) {
  // There is no zero digit, so each place runs from 1 to 26: 27 is 1*26+1, "aa", and 702 is
  // 26*26+26, "zz", which makes 703 the first text with three letters. Zero and negative values
  // have no such form and come out in decimal.
  const std::pair<std::int64_t, std::string> latin[] = {{1, "a"},    {26, "z"},   {27, "aa"},  {52, "az"},
                                                        {53, "ba"},  {702, "zz"}, {703, "aaa"}, {0, "0"},
                                                        {-5, "-5"}};
  for (const auto& [v, s] : latin) EXPECT_EQ(text(format_alphabetic_style(alpha::lower_alpha, v)), s) << v;
  EXPECT_EQ(text(format_alphabetic_style(alpha::upper_alpha, 28)), "AB");
  EXPECT_EQ(text(format_alphabetic_style(alpha::lower_greek, 24)), "ω");
  EXPECT_EQ(text(format_alphabetic_style(alpha::lower_greek, 25)), "αα");
  // Unicode leaves a gap between capital rho and capital sigma, so counting code points from alpha
  // would miss the 18th letter.
  EXPECT_EQ(text(format_alphabetic_style(alpha::upper_greek, 18)), "Σ");
  EXPECT_EQ(text(format_alphabetic_style(alpha::upper_norwegian, 29)), "Å");
  EXPECT_EQ(text(format_alphabetic_style(alpha::upper_serbian, 6)), "Ђ");
  EXPECT_EQ(text(format_alphabetic_style(alpha::upper_ukrainian, 7)), "Є");

  // The alphabet's length is the base of the numbering, so one letter too many or too few would
  // change every text from that place on.
  const std::pair<alpha, std::size_t> sizes[] = {
      {alpha::lower_alpha, 26},     {alpha::lower_greek, 24},      {alpha::lower_norwegian, 29},
      {alpha::lower_russian, 28},   {alpha::lower_ukrainian, 31},  {alpha::lower_belarusian, 28},
      {alpha::lower_bulgarian, 27}, {alpha::lower_serbian, 30},    {alpha::upper_serbian, 30}};
  for (const auto& [s, n] : sizes) EXPECT_EQ(alphabet(s).size(), n) << static_cast<int>(s);

  // Too few symbols for a bijective base: the decimal text, not a runaway.
  const unicode one[] = {U'x'};
  EXPECT_EQ(text(format_alphabetic(one, 5)), "5");
  EXPECT_EQ(text(format_alphabetic({}, 5)), "5");
}

// The alphabetic text is a bijection: decoding gives the value back.
TEST(ListStyles, AlphabeticTextsDecodeBack) {
  // Every value up to a million in latin; a sample in two other alphabets.
  for (alpha s : {alpha::lower_alpha, alpha::lower_greek, alpha::upper_ukrainian}) {
    auto symbols = alphabet(s);
    const std::int64_t step = s == alpha::lower_alpha ? 1 : 997;
    // Each value below 2000 is tried in all three alphabets, which covers the change from one to
    // two letters. Beyond that only latin goes one by one; the others move by 997, which shares no
    // factor with 24, so the last Greek letter keeps changing.
    for (std::int64_t v = 1; v <= 1'000'000; v += (v < 2000 ? 1 : step)) {
      std::int64_t back = 0;
      for (unicode c : format_alphabetic(symbols, v)) {
        auto at = std::find(symbols.begin(), symbols.end(), c);
        ASSERT_NE(at, symbols.end());
        // Positions count from one to match the missing zero digit: "ab" decodes as 1*26+2, which
        // is 28.
        back = back * static_cast<std::int64_t>(symbols.size()) + (at - symbols.begin() + 1);
      }
      ASSERT_EQ(back, v) << static_cast<int>(s);
    }
  }
}

TEST(ListStyles, RomanNumerals) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {4, "iv"},         {9, "ix"},   {14, "xiv"},  {40, "xl"},          {90, "xc"},         {400, "cd"},
      {900, "cm"},       {1999, "mcmxcix"},         {2024, "mmxxiv"},    {3999, "mmmcmxcix"}, {4000, "mmmm"},
      {0, "0"},          {-5, "-5"}};
  for (const auto& [v, s] : cases) EXPECT_EQ(roman(v), s) << v;
  EXPECT_EQ(text(format_algorithmic(algo::upper_roman, 1999)), "MCMXCIX");
  // Up to the limit the "m"s are written; past it the decimal text.
  EXPECT_EQ(roman(988'888).size(), 988u + 12u);
  // The value before this leaves 888 after its 988 thousands, written "dccclxxxviii" with 12
  // letters, so its text is exactly 1000 characters long. Here nothing is left over and only the
  // "m"s remain.
  EXPECT_EQ(roman(989'000).size(), 989u);
  EXPECT_EQ(roman(1'000'000), std::string(1000, 'm'));
  EXPECT_EQ(roman(1'001'000), "1001000");
  EXPECT_EQ(roman(k_max), "9223372036854775807");
}

TEST(ListStyles, ChineseAndJapanese) {
  struct row {
    algo style;
    std::int64_t value;
    std::string expected;
  };
  // Japanese informal drops the "one" before ten, hundred and thousand but keeps it before a group
  // marker, so 11000 is 一万千. Simplified Chinese informal drops it only before a leading ten, and
  // writes 零 for skipped places: 101 is 一百零一. That holds across groups too, as in 一亿零一万 for
  // 100010000. The largest value written in characters has four groups of four digits.
  const row rows[] = {
      {algo::japanese_informal, 0, "零"},
      {algo::japanese_informal, 10, "十"},
      {algo::japanese_informal, 11, "十一"},
      {algo::japanese_informal, 20, "二十"},
      {algo::japanese_informal, 100, "百"},
      {algo::japanese_informal, 101, "百一"},
      {algo::japanese_informal, 111, "百十一"},
      {algo::japanese_informal, 1000, "千"},
      {algo::japanese_informal, 10000, "一万"},
      {algo::japanese_informal, 11000, "一万千"},
      {algo::japanese_informal, 100000, "十万"},
      {algo::japanese_informal, 100000000, "一億"},
      {algo::japanese_informal, 100000001, "一億一"},
      {algo::japanese_informal, 123456789, "一億二千三百四十五万六千七百八十九"},
      {algo::japanese_informal, -5, "-5"},
      {algo::simp_chinese_informal, 0, "零"},
      {algo::simp_chinese_informal, 10, "十"},
      {algo::simp_chinese_informal, 15, "十五"},
      {algo::simp_chinese_informal, 100, "一百"},
      {algo::simp_chinese_informal, 101, "一百零一"},
      {algo::simp_chinese_informal, 110, "一百一十"},
      {algo::simp_chinese_informal, 1001, "一千零一"},
      {algo::simp_chinese_informal, 1010, "一千零一十"},
      {algo::simp_chinese_informal, 10000, "一万"},
      {algo::simp_chinese_informal, 10001, "一万零一"},
      {algo::simp_chinese_informal, 11000, "一万一千"},
      {algo::simp_chinese_informal, 100000, "十万"},
      {algo::simp_chinese_informal, 100000000, "一亿"},
      {algo::simp_chinese_informal, 100000001, "一亿零一"},
      {algo::simp_chinese_informal, 100010000, "一亿零一万"},
      {algo::japanese_formal, 10, "拾"},
      {algo::japanese_formal, 20, "弐拾"},
      {algo::japanese_formal, 10000, "壱万"},
      {algo::simp_chinese_formal, 10, "拾"},
      {algo::simp_chinese_formal, 20, "贰拾"},
      {algo::simp_chinese_formal, 10000, "壹萬"},
      {algo::trad_chinese_formal, 123456789, "壹億貳仟參佰肆拾伍萬陸仟柒佰捌拾玖"},
      {algo::trad_chinese_informal, 9999'9999'9999'9999, "九千九百九十九兆九千九百九十九億九千九百九十九萬九千九百九十九"},
      // Past the largest group marker: the decimal text.
      {algo::trad_chinese_informal, 10'000'000'000'000'000, "10000000000000000"},
  };
  for (const row& r : rows)
    EXPECT_EQ(text(format_algorithmic(r.style, r.value)), r.expected) << static_cast<int>(r.style) << " " << r.value;
}

TEST(ListStyles, GlyphsAndSuffixes) {
  EXPECT_EQ(glyph_char(list_style_glyph::box), 0x25ABu);
  EXPECT_EQ(glyph_char(list_style_glyph::disc), 0x2022u);
  EXPECT_EQ(glyph_char(list_style_glyph::square), 0x25AAu);
  // The suffix is looked up apart from the counter text, which never includes it in these tables.
  // It differs even within a family: Greek has a dot, Norwegian has none.
  EXPECT_EQ(algorithmic_suffix(algo::upper_roman), ".");
  EXPECT_EQ(algorithmic_suffix(algo::japanese_informal), "");
  EXPECT_EQ(alphabetic_suffix(alpha::upper_greek), ".");
  EXPECT_EQ(alphabetic_suffix(alpha::lower_norwegian), "");
}

// Every style stays within the counter-text limit, and short, at the extremes.
TEST(ListStyles, ExtremesGiveShortTexts) {
  const std::int64_t values[] = {k_min, -1, 0, 1, 10'000'000'000'000'000, k_max};
  for (std::int64_t v : values) {
    // These loops need enumerators numbered from zero without gaps, with the named one last. A
    // style added after it would be skipped silently, so the bound must move with it.
    for (int s = 0; s <= static_cast<int>(num::upper_hexadecimal); ++s)
      EXPECT_LE(format_numeric(static_cast<num>(s), v).size(), 65u) << s << " " << v;
    // The decimal fallback sets this bound: the smallest value takes a sign and 19 digits.
    for (int s = 0; s <= static_cast<int>(alpha::upper_serbian); ++s)
      EXPECT_LE(format_alphabetic_style(static_cast<alpha>(s), v).size(), 20u) << s << " " << v;
    for (int s = 0; s <= static_cast<int>(algo::trad_chinese_formal); ++s)
      EXPECT_LE(format_algorithmic(static_cast<algo>(s), v).size(), 40u) << s << " " << v;
  }
}

}  // namespace
}  // namespace zelvar::css::list_styles
