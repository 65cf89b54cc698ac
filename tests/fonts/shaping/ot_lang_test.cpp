/*
 * Runs a table of language strings through `ot_language_system` and compares each result, shown as
 * text, with the OpenType language system expected, or with none.
 */
#include <gtest/gtest.h>

#include "fonts/glyphery/tag.h"
#include "fonts/shaping/ot_lang.h"

namespace zelvar::shaping::ot_lang {
namespace {

TEST(OtLang, LanguageTagsToLanguageSystems) {
  struct lang_case {
    const char* language;
    const char* tag;  // nullptr: none, so the request uses DFLT
  };
  // Subtags after `x` are private use and change nothing: `en-fonipa` gives IPPH, but
  // `en-x-fonipa` stays ENG. The last rows give no tag, uppercase `EN` among them.
  const lang_case cases[] = {
      {"en-us", "ENG "}, {"de", "DEU "},      {"ja", "JAN "},        {"zh", "ZHS "},       {"zh-hant", "ZHT "},
      {"zh-tw", "ZHT "}, {"zh-hk", "ZHH "},   {"yue-hant", "ZHT "},  {"zh-latn", "ZHP "},  {"sr-latn", "SRB "},
      {"en-fonipa", "IPPH"}, {"en-x-fonipa", "ENG "}, {"zh-x-hant", "ZHT "}, {"ar-syrc", "GAR "}, {"ar", "ARA "},
      {"el-polyton", "PGR "}, {"el", "ELL "}, {"in", "MLY "},       {"id", "IND "},       {"no", "NOR "},
      {"nb", "NOR "},    {"nn", "NYN "},      {"mr", "MAR "},        {"hy-arevela", "HYE0"}, {"syc-syrj", "SYRJ"},
      {"english", nullptr}, {"e", nullptr},   {"", nullptr},         {"EN", nullptr},      {"1en", nullptr},
  };
  for (const auto& c : cases) {
    auto t = ot_language_system(c.language);
    if (!c.tag) {
      EXPECT_FALSE(t) << c.language;
      continue;
    }
    // Ends the whole test when a tag is missing, since the next line dereferences `t`.
    ASSERT_TRUE(t) << c.language;
    // Three-letter tags keep their padding space, so a row written `ENG` without it would fail.
    EXPECT_EQ(glyphery::tag::display(*t), c.tag) << c.language;
  }
}

}  // namespace
}  // namespace zelvar::shaping::ot_lang
