#include "unicode/language_tag.h"

#include <gtest/gtest.h>

using namespace zelvar;
namespace lt = zelvar::language_tag;

namespace {
lt::language_tag tag(std::string_view s) { return lt::from_string(s).value(); }
}  // namespace

TEST(LanguageTag, FromStringLowersAsciiOnly) {
  EXPECT_EQ(lt::to_string(tag("EN-gb")), "en-gb");
  EXPECT_EQ(lt::to_string(tag("\xC3\x89Z")), "\xC3\x89z");  // É stays
  EXPECT_EQ(lt::from_string(""), std::nullopt);
  EXPECT_EQ(tag("DE"), tag("de"));
  EXPECT_LT(tag("de"), tag("en"));
}

TEST(LanguageTag, PrimaryLanguage) {
  EXPECT_EQ(lt::primary_language(tag("zh-Hant-TW")), "zh");
  EXPECT_EQ(lt::primary_language(tag("en")), "en");
  EXPECT_EQ(lt::primary_language(tag("-x")), std::nullopt);
}

TEST(LanguageTag, LanguageTests) {
  struct row {
    const char* text;
    bool (*test)(const lt::language_tag&);
    bool expected;
  };
  const row rows[] = {
      {"de", lt::is_de, true},     {"de-CH", lt::is_de, true}, {"de-1996", lt::is_de, true},
      {"deu", lt::is_de, false},   {"d", lt::is_de, false},    {"en-US", lt::is_en, true},
      {"eng", lt::is_en, false},   {"it", lt::is_it, true},    {"ja-JP", lt::is_ja, true},
      {"ru", lt::is_ru, true},     {"uk", lt::is_uk, true},    {"zh-hant", lt::is_zh, true},
      {"zh_CN", lt::is_zh, false}, {"en", lt::is_de, false},
  };
  for (const auto& r : rows) EXPECT_EQ(r.test(tag(r.text)), r.expected) << r.text;
  EXPECT_TRUE(lt::maybe_is_de(tag("de-at")));
  EXPECT_FALSE(lt::maybe_is_de(std::nullopt));
  EXPECT_TRUE(lt::maybe_is_en(tag("EN")));
  EXPECT_FALSE(lt::maybe_is_en(std::nullopt));
}

TEST(LanguageTag, GermanRegion) {
  for (const char* yes : {"de-at", "de-DE-1996", "de-sk", "de-cz"}) EXPECT_TRUE(lt::is_german_region(tag(yes))) << yes;
  for (const char* no : {"de", "de-", "de-ch", "de-latn-de", "de-1996", "de-a", "en-de", "deu-de"})
    EXPECT_FALSE(lt::is_german_region(tag(no))) << no;
}
