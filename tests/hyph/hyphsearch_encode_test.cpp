#include "hyph/hyphsearch_encode.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/abort.h"

namespace zelvar::hyphsearch_encode {
namespace {

std::string repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

std::vector<int> map_of(const encoded_word& e) { return {e.map().begin(), e.map().end()}; }

TEST(HyphsearchEncode, EncodesOrRefusesWords) {
  struct row {
    std::string word;
    std::optional<std::string> encoded;  // nothing: cannot be encoded
  };
  const row rows[] = {
      {"Stra\xC3\x9F" "e", "Strasse"},
      {"e\xCC\x81", "\xE9"},
      {"\xCC\x81", std::nullopt},                 // a mark with no letter
      {"\xC3\xA9\xCC\x81", std::nullopt},         // a mark after an accented letter
      {"\xC3\x84\xC3\xA4", "\xC4\xE4"},           // precomposed capital and small umlaut
      {"\xC3\x80", std::nullopt},                 // precomposed A grave is not read
      {"A\xCC\x80", "\xC0"},
      {"o\xCC\x80", std::nullopt},                // o grave is not in the alphabet
      {"Z\xCC\x8C" "z\xCC\x8C", "\x9F\xBF"},     // caron keeps the case bit
      {"I\xCC\x87", "I"},                         // the dot above is dropped
      {"\xC4\xB0\xC4\xB1", "Ii"},                 // U+0130 and U+0131
      {"\xC3\x9F", "ss"},
      {"\xE1\xBA\x9E", std::nullopt},             // capital sharp s
      {"don't", std::nullopt},
      {"a1", std::nullopt},
      {"well-known", std::nullopt},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", std::nullopt},  // z acute is not in the alphabet
      {"\xC5\x81\xC3\xB3" "d\xC5\xBE", "\x95\xF3" "d\xBF"},
      {"\xCA\xBB" "a", "\xB4" "a"},
  };
  for (const auto& r : rows) {
    auto e = encode_word(r.word);
    ASSERT_EQ(e.has_value(), r.encoded.has_value()) << r.word;
    if (e) {
      EXPECT_EQ(e->word(), *r.encoded) << r.word;
    }
  }
}

TEST(HyphsearchEncode, OffsetMapPointsBackIntoTheWord) {
  std::string strasse = "Stra\xC3\x9F" "e";
  auto e = encode_word(strasse);
  ASSERT_TRUE(e);
  EXPECT_EQ(map_of(*e), std::vector<int>(8, 0));
  // Position 5 lies between the two letters of the sharp s.
  EXPECT_EQ(source_start(e->map(), strasse, 5), 4u);
  EXPECT_EQ(source_end(e->map(), strasse, 5), 6u);
  EXPECT_EQ(source_start(e->map(), strasse, 4), 4u);
  EXPECT_EQ(slice_code_points(e->word(), e->map(), strasse, 2, 7),
            (std::vector<char32_t>{'r', 'a', 0xDF, 'e'}));

  auto accent = encode_word("e\xCC\x81");
  ASSERT_TRUE(accent);
  EXPECT_EQ(map_of(*accent), (std::vector<int>{0, 2}));

  // A soft hyphen and a zero-width joiner only shift the map.
  std::string word = "ab\xC2\xAD" "cd\xE2\x80\x8D" "e";
  auto soft = encode_word(word);
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->word(), "abcde");
  EXPECT_EQ(map_of(*soft), (std::vector<int>{0, 0, 2, 2, 5, 5}));
  EXPECT_EQ(encoded_index(soft->map(), 0, 5, 4, 4), 2u);
  EXPECT_EQ(encoded_index(soft->map(), 0, 5, 10, 10), 5u);
  try {
    encoded_index(soft->map(), 0, 5, 3, 3);  // inside the soft hyphen
    ADD_FAILURE() << "no error for an offset inside a character";
  } catch (const abort::program_error& err) {
    EXPECT_STREQ(err.what(), "R2933");
  }
}

TEST(HyphsearchEncode, DroppedMaterialIsBoundedByTheMapBytes) {
  // Each e + U+0301 is 3 bytes for 1 letter: 127 of them leave 254 bytes
  // of difference, 128 leave 256.
  auto fits = encode_word(repeat("e\xCC\x81", 127));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->length(), 127u);
  EXPECT_EQ(fits->map().back(), 254);
  EXPECT_FALSE(encode_word(repeat("e\xCC\x81", 128)));
}

TEST(HyphsearchEncode, DecodesBack) {
  EXPECT_EQ(decode("Strasse"), "Strasse");
  auto upper = decode_upper("\xE9t\xB4");
  EXPECT_EQ(upper.text, "\xC3\x89T\xCA\xBB");
  EXPECT_EQ(upper.map, (std::vector<uint8_t>{0, 1, 1, 2}));
  EXPECT_EQ(hyphsearch_decode_slice("ab\xFC" "c", 1, 3), "b\xC3\xBC");
}

TEST(HyphsearchEncode, CapitalsAndHumps) {
  struct row {
    std::string word;
    std::vector<size_t> humps;
  };
  const row rows[] = {
      {"aBcd", {}}, {"abCd", {2}}, {"abcD", {3}}, {"STRAssE", {}}, {"MassStab", {4}}, {"iPhone", {}},
      {"camelCaseWord", {5, 9}},
  };
  for (const auto& r : rows) EXPECT_EQ(camel_humps(r.word), r.humps) << r.word;

  struct lower_row {
    std::string word, lowered;
    size_t capitals;
  };
  const lower_row lowers[] = {
      {"Haus", "haus", 1}, {"HAUS", "haus", 4}, {"haus", "haus", 0}, {"STRAssE", "strasse", 4},
      {"\xC4rger", "\xE4rger", 1},
  };
  for (const auto& r : lowers) {
    auto l = lower_and_count(r.word);
    EXPECT_EQ(l.word, r.lowered);
    EXPECT_EQ(l.capitals, r.capitals) << r.word;
  }
  EXPECT_THROW(lower_and_count("abCd"), abort::program_error);
  EXPECT_THROW(lower_and_count("a-b"), abort::program_error);
}

}  // namespace
}  // namespace zelvar::hyphsearch_encode
