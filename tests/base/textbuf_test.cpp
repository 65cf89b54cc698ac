/*
 * Checks a text type held as a list of code points, from conversion through list operations to
 * case mapping. The helper t decodes UTF-8 into such a text, and from_list takes code points as
 * they are, which lets a test state values that are awkward to write as bytes. Comparisons work on
 * code points, so a mapping that lengthens the text shows directly in the expected list.
 */
#include "base/textbuf.h"

#include <gtest/gtest.h>

#include "base/abort.h"

using namespace zelvar;
namespace tb = zelvar::textbuf;
using codepoint::unicodes;

namespace {
tb::textbuf t(std::string_view s) { return tb::from_string(s); }
}  // namespace

TEST(Textbuf, Conversions) {
  EXPECT_EQ(t("a\xC3\xA9\xFF").tb, (unicodes{'a', 0xE9, 0xFFFD}));
  EXPECT_EQ(tb::to_string(t("caf\xC3\xA9")), "caf\xC3\xA9");
  // from_list accepts a value above 0x10FFFF, the last code point; the error comes only when it
  // has to be encoded.
  EXPECT_THROW((void)tb::to_string(tb::from_list({0x110000})), abort::program_error);
  EXPECT_EQ(tb::from_char('x'), tb::from_list({'x'}));
  EXPECT_TRUE(tb::is_empty(tb::empty()));
  EXPECT_FALSE(tb::is_empty(t("a")));
}

TEST(Textbuf, OrderIsListOrder) {
  EXPECT_LT(t("ab"), t("abc"));
  EXPECT_LT(t("abc"), t("abd"));
  EXPECT_LT(t(""), t("a"));
  EXPECT_EQ(t("x"), t("x"));
}

TEST(Textbuf, ListOperations) {
  EXPECT_EQ(tb::cons('a', t("bc")), t("abc"));
  auto split = tb::uncons(t("abc"));
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->first, U'a');
  EXPECT_EQ(split->second, t("bc"));
  EXPECT_EQ(tb::uncons(tb::empty()), std::nullopt);
  EXPECT_EQ(tb::append(t("ab"), t("cd")), t("abcd"));
  const tb::textbuf parts[] = {t("a"), t(""), t("bc")};
  EXPECT_EQ(tb::concat(parts), t("abc"));
  // Separators go between parts, empty ones included: three parts take two separators, which
  // leaves ", , " around the empty middle.
  EXPECT_EQ(tb::join(t(", "), parts), t("a, , bc"));
  EXPECT_EQ(tb::join(t(", "), {}), tb::empty());
  EXPECT_EQ(tb::join(t(", "), std::span(parts, 1)), t("a"));

  auto is_digit = [](codepoint::unicode c) { return c >= '0' && c <= '9'; };
  EXPECT_TRUE(tb::all(is_digit, t("123")));
  EXPECT_TRUE(tb::all(is_digit, tb::empty()));
  EXPECT_FALSE(tb::all(is_digit, t("12a")));
  // The split is at the first character that fails, so the later 3 stays in the second half.
  EXPECT_EQ(tb::span(is_digit, t("12ab3")), std::pair(t("12"), t("ab3")));
  EXPECT_EQ(tb::span(is_digit, t("ab")), std::pair(t(""), t("ab")));
}

TEST(Textbuf, CaseMappingsMayChangeTheLength) {
  // The sharp s becomes two letters, so six characters turn into seven.
  EXPECT_EQ(tb::to_upper(t("stra\xC3\x9F" "e")), t("STRASSE"));
  EXPECT_EQ(tb::to_upper(t("\xEF\xAC\x83")), t("FFI"));  // U+FB03
  EXPECT_EQ(tb::to_lower(t("\xC4\xB0X")), tb::from_list({'i', 0x307, 'x'}));
  EXPECT_EQ(tb::to_lower(t("\xCE\xA3")), tb::from_list({0x3C3}));  // no context: not final sigma
  EXPECT_EQ(tb::to_upper(t("1-\xE2\x82\xAC")), t("1-\xE2\x82\xAC"));
}

TEST(Textbuf, CapitalizeChangesOnlyTheFirst) {
  // The first character gets its title case, not its upper case: sharp s gives "Ss" here but "SS"
  // in to_upper.
  EXPECT_EQ(tb::capitalize(t("\xC3\x9F" "er")), tb::from_list({'S', 's', 'e', 'r'}));
  EXPECT_EQ(tb::capitalize(tb::from_list({0x1C6, 'a'})), tb::from_list({0x1C5, 'a'}));
  // One code point can title-case to two, and the rest of the text follows unchanged.
  EXPECT_EQ(tb::capitalize(tb::from_list({0x149, 'X'})), tb::from_list({0x2BC, 'N', 'X'}));
  EXPECT_EQ(tb::capitalize(t("hELLO")), t("HELLO"));
  EXPECT_EQ(tb::capitalize(t("1abc")), t("1abc"));
  EXPECT_EQ(tb::capitalize(tb::empty()), tb::empty());
}
