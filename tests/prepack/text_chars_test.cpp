#include "prepack/text_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace zelvar::prepack::text {
namespace {

unicodes u(std::string_view s) { return utf8::string_to_list(s); }
std::string s8(const unicodes& t) { return utf8::code_points_to_string(t); }

css::style::style_ptr with_lang(const char* tag) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->zelvar_lang_value = language_tag::from_string(tag);
  return s;
}

// "|" marks where U+200B lands in the expected text.
std::string marked(const unicodes& t) {
  std::string out;
  for (unicode c : t) out += c == 0x200B ? std::string("|") : utf8::char_to_string(c);
  return out;
}

TEST(TextChars, LinebreakMagic) {
  struct row {
    const char* text;
    bool fraction;
    const char* lang;
    const char* expected;
  };
  const row rows[] = {
      {"and/or", false, "en", "and/|or"},
      {"a\\b1", false, "en", "a\\|b1"},
      {"1/23", false, "en", "1/|23"},
      {"1/23", true, "en", "1/23"},
      {"x/23", true, "en", "x/23"},      // no digit after the slash in fraction mode
      {"x/ab", true, "en", "x/|ab"},
      {"and/o", false, "en", "and/o"},   // needs two characters after the slash
      {"a/b c", false, "en", "a/b c"},   // the second one is white space
      {"/ab", false, "en", "/ab"},       // nothing before it
      {"word\u2014word", false, "en", "word|\u2014|word"},
      {"word:\u2014word", false, "en", "word:\u2014|word"},
      {"(a)\u2014(b)", false, "en", "(a)|\u2014|(b)"},  // closing and opening brackets
      {"abc\u2013def", false, "en", "abc|\u2013|def"},
      {"ab\u2013def", false, "en", "ab\u2013def"},
      {"abc\u2013de", false, "en", "abc\u2013de"},
      // The run before an en dash starts again after a break.
      {"a/bc\u2013def", false, "en", "a/|bc\u2013def"},
      {"a/b/c/d", false, "en", "a/|b/|c/d"},
      // Quotation marks: English closes with Pf and opens with Pi.
      {"x\u201D\u2014\u201Cy", false, "en", "x\u201D|\u2014|\u201Cy"},
      {"x\u201D\u2014\u201Cy", false, "it", "x\u201D\u2014\u201Cy"},
      // Regional German swaps them; other German tags use neither.
      {"x\u201C\u2014\u00BBy", false, "en", "x\u201C\u2014\u00BBy"},
      {"x\u201C\u2014\u00BBy", false, "de-at", "x\u201C|\u2014|\u00BBy"},
      {"x\u201C\u2014\u00BBy", false, "de", "x\u201C\u2014\u00BBy"},
  };
  for (const row& r : rows) {
    auto style = with_lang(r.lang);
    EXPECT_EQ(marked(apply_linebreak_magic(*style, r.fraction, u(r.text))), r.expected) << r.text;
  }
}

std::string pieces_text(const std::vector<hyphen_piece>& ps) {
  std::string out;
  for (const auto& p : ps) {
    if (!out.empty()) out += " ";
    out += "[" + s8(p.text) + (p.hyphen == piece_hyphen::soft ? "~" : p.hyphen == piece_hyphen::hard ? "!" : "") + "]";
  }
  return out;
}

TEST(TextChars, HyphenPieces) {
  struct row {
    const char* word;
    const char* expected;  // ~ soft hyphen point, ! hard hyphen point
  };
  const row rows[] = {
      {"co-op", "[co-!] [op]"},
      {"a-b-c", "[a-!] [b-!] [c]"},
      {"2-3", "[2-3]"},
      {"-5", "[-5]"},
      {"a-5", "[a-5]"},
      {"a--b", "[a--b]"},
      {"a-\u00A0b", "[a-\u00A0b]"},
      {"ab-", "[ab-]"},
      {"hy\u00ADphen", "[hy~] [phen]"},
      {"\u00ADab", "[~] [ab]"},
      {"ab\u00AD", "[ab]"},
      {"a\u00AD\u00A0b", "[a\u00A0b]"},
      {"x\u00AD-y", "[x~] [-!] [y]"},  // the dropped soft hyphen counts as a letter
      {"", ""},
  };
  for (const row& r : rows) EXPECT_EQ(pieces_text(hyphen_pieces(u(r.word))), r.expected) << r.word;
}

TEST(TextChars, CharlikeSpaces) {
  auto em = charlike_space_info(0x2003);
  ASSERT_TRUE(em);
  EXPECT_EQ(em->kind, space_width_kind::ems);
  EXPECT_EQ(em->ems, 1.0);
  EXPECT_TRUE(em->breakable);
  auto nbsp = charlike_space_info(0xA0);
  ASSERT_TRUE(nbsp);
  EXPECT_EQ(nbsp->kind, space_width_kind::equal_to);
  EXPECT_EQ(nbsp->like, U' ');
  EXPECT_FALSE(nbsp->breakable);
  auto narrow = charlike_space_info(0x202F);
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->kind, space_width_kind::equal_to_half);
  for (unicode c : {U'\u2007', U' ', U'a', U'\u200B'}) EXPECT_FALSE(is_charlike_space(c)) << codepoint::to_u_plus(c);
}

TEST(TextChars, Transform) {
  using tt = css::text::text_transform;
  EXPECT_EQ(s8(transform_word(tt::uppercase, u("stra\u00DFe"))), "STRASSE");
  EXPECT_EQ(s8(transform_word(tt::lowercase, u("\u0130x"))), "i\u0307x");
  EXPECT_EQ(s8(transform_word(tt::capitalize, u("\u00BF(\u01C6ab"))), "\u00BF(\u01C5ab");
  EXPECT_EQ(s8(transform_word(tt::capitalize, u("...."))), "....");
  EXPECT_EQ(s8(transform_word(tt::none, u("aB"))), "aB");
}

// A word given in pieces transforms a piece at a time to what the whole
// word transforms to: case mappings that grow a character (sharp s, a
// ligature, a dotted capital I) grow it within its piece, a sigma ending a
// piece maps as it does inside the word, and capitalizing changes the
// first piece that holds more than punctuation alone, past punctuation
// there; a word of punctuation alone takes no capital.
TEST(TextChars, AWordTransformsAsItsPiecesDo) {
  using tt = css::text::text_transform;
  const struct {
    const char* pieces;  // cut at "|"
    tt t;
    const char* capitalized;  // under capitalize, the word transformed
  } rows[] = {
      {"stra\u00DF|e|\uFB01n", tt::uppercase, nullptr},
      {"\u03BF\u03C2|\u03BB\u03BF\u03C2|\u03C3", tt::uppercase, nullptr},
      {"\u039F\u03A3|\u039B\u039F\u03A3", tt::lowercase, nullptr},
      {"I\u0130|ix|\u0130", tt::lowercase, nullptr},
      {"ab|ra|nu", tt::capitalize, "Abranu"},
      {"\u00BF(\u01C6|ab|cd", tt::capitalize, "\u00BF(\u01C5abcd"},
      {"(|ab|cd", tt::capitalize, "(Abcd"},
      {"\u00AB|\u2026|\u01C6b|cd", tt::capitalize, "\u00AB\u2026\u01C5bcd"},
      {"(|.|)", tt::capitalize, "(.)"},
      {"aB|cD", tt::none, nullptr},
  };
  for (const auto& r : rows) {
    const std::string all = r.pieces;
    std::vector<std::u32string> pieces(1);
    for (unicode c : u(all))
      if (c == '|') pieces.emplace_back();
      else pieces.back() += c;
    unicodes word, joined;
    bool capital_given = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      word.insert(word.end(), pieces[k].begin(), pieces[k].end());
      const bool capital = !capital_given && takes_capital(pieces[k]);
      capital_given = capital_given || capital;
      const std::u32string shown = transform_piece(r.t, pieces[k], capital);
      joined.insert(joined.end(), shown.begin(), shown.end());
    }
    EXPECT_EQ(s8(joined), s8(transform_word(r.t, word))) << r.pieces;
    if (r.capitalized) {
      EXPECT_EQ(s8(joined), r.capitalized) << r.pieces;
    }
  }
}

TEST(TextChars, TextReplace) {
  css::text::text_replace pairs = {{"a", "bb"}, {"", "x"}, {"bb", "\u00E9"}, {"\u00E9\u00E9", "c"}};
  EXPECT_EQ(s8(apply_text_replace(pairs, u("aab"))), "cb");
  // Doubling pairs stop growing the text at a bound instead of running away.
  css::text::text_replace doubling(64, {"x", "xx"});
  auto out = apply_text_replace(doubling, unicodes(1000, U'x'));
  EXPECT_GT(out.size(), 1000u);
  EXPECT_LE(out.size(), size_t{1} << 21);
}

TEST(TextChars, StrongRtl) {
  EXPECT_TRUE(has_strong_rtl(u("ab\u05D0")));
  EXPECT_TRUE(has_strong_rtl(u("\u0627")));
  EXPECT_FALSE(has_strong_rtl(u("ab\u0661(")));  // Arabic digits are AN, not strong
}

}  // namespace
}  // namespace zelvar::prepack::text
