/*
 * Checks the line break offsets that linebreaks reports for plain, malformed and Thai text.
 * Offsets are byte positions just after the break, counted in the repaired text, and non-empty
 * text ends with a mandatory break at its full length. The tables compare whole result lists, so a
 * missing or an extra break fails too.
 */
#include "unicode/uax14/uax14.h"

#include "base/utf8.h"

#include <gtest/gtest.h>

using namespace zelvar;
using uax14::break_opportunity;
using uax14::linebreak;

namespace {
constexpr auto allowed = break_opportunity::allowed_break;
constexpr auto mandatory = break_opportunity::mandatory_break;
}  // namespace

TEST(Uax14, Opportunities) {
  struct row {
    std::string text;
    std::vector<linebreak> expected;
  };
  // A space stays with the word before it, so "hello world" may break at 6. The byte FF grows to
  // the three bytes of U+FFFD: 1 + 3 + 1 + 1 puts that row's break at 6.
  const row rows[] = {
      {"hello world", {{6, allowed}, {11, mandatory}}},
      {"a\nb", {{2, mandatory}, {3, mandatory}}},
      {"a\xFF" "b c", {{6, allowed}, {7, mandatory}}},  // offsets into the text with U+FFFD
      {"", {}},
      {"word ", {{5, mandatory}}},
      {"x\r\ny", {{3, mandatory}, {4, mandatory}}},
  };
  for (const auto& r : rows) EXPECT_EQ(uax14::linebreaks(r.text), r.expected) << r.text;
}

TEST(Uax14, ThaiDictionaryBreaks) {
  // Two Thai words without a space: the dictionary finds the boundary.
  auto breaks = uax14::linebreaks("\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"
                                  "\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A");
  // Six letters of three bytes give 18, four more give 30.
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_EQ(breaks[0], (linebreak{18, allowed}));
  EXPECT_EQ(breaks[1], (linebreak{30, mandatory}));
}

TEST(Uax14, Order) {
  // The index decides first; at equal indexes an allowed break sorts below a mandatory one.
  EXPECT_LT((linebreak{3, allowed}), (linebreak{3, mandatory}));
  EXPECT_LT((linebreak{2, mandatory}), (linebreak{3, allowed}));
}

// Offsets refer to the text as the system's sanitiser repairs it, which
// other code slices with them.
TEST(Uax14, MalformedTextEndsWhereTheRepairedTextEnds) {
  for (std::string text : {"a\xd7p\xdf\xd7\x9d\xdb\xdf\xce\xce,\xd7 \xc0\xb8\xaa\xe0\xb8W", "\xF0\x9F\x98", "\xED\xA0\x80x",
                           "\xC0\xAF\xE0\x80\xBF"}) {
    auto repaired = utf8::sanitize(text);
    ASSERT_TRUE(repaired.has_value());
    auto breaks = uax14::linebreaks(text);
    // Calling back() on an empty vector is undefined, so the test stops here if there are no
    // breaks.
    ASSERT_FALSE(breaks.empty());
    EXPECT_EQ(breaks.back().index, repaired->size());
  }
}
