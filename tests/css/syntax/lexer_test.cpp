/*
 * Runs short CSS texts through the tokeniser and compares what comes out with expected values.
 * Whole scans go through scan, which renders each token with describe and joins the pieces with
 * one space, so a table row is just an input string and a result string. The tests of next_token
 * instead carry the offset and line from one call to the next by hand, as a caller of that
 * function has to. The remaining tests cover token order and equality, message texts, name quoting
 * and reading from a stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "css/syntax/css_lexer.h"

namespace zelvar::css_lexer {
namespace {

// A compact text of one token, so that a whole scan reads as one line.
std::string describe(const token& t) {
  // hash and hash_id get different labels, as do function and ident, so a row fails when the kind
  // is wrong even though the text is right.
  switch (t.kind) {
    case kind::ident: return "ident:" + t.text;
    case kind::function: return "fn:" + t.text;
    case kind::hash: return "hash:" + t.text;
    case kind::hash_id: return "hash_id:" + t.text;
    case kind::at: return "at:" + t.text;
    case kind::string: return "str:" + t.text;
    case kind::url: return "url:" + t.text;
    case kind::space: return "_";
    case kind::number: {
      std::ostringstream s;
      s << "num:" << t.text << "=";
      // Both the text and the parsed value are printed, and the letter tells which alternative the
      // variant holds: "1e3" reads "num:1e3=f1000", a float although its value is whole.
      if (const auto* i = std::get_if<std::int64_t>(&t.num)) {
        s << "i" << *i;
      } else {
        s << "f" << std::get<double>(t.num);
      }
      return s.str();
    }
    case kind::delim: {
      std::ostringstream s;
      s << "delim:";
      // ASCII characters are written raw, control characters included, so expected strings contain
      // the byte itself; higher code points appear as U+ and upper-case hex.
      if (t.ch < 0x80) {
        s << static_cast<char>(t.ch);
      } else {
        s << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(t.ch);
      }
      return s.str();
    }
    case kind::unicode_range: {
      std::ostringstream s;
      s << "range:";
      // An empty list is a result of its own, "none", and must not look like a missing label.
      // Range ends are printed in decimal, so 7F shows as 127.
      if (t.ranges.empty()) s << "none";
      for (const auto& r : t.ranges) s << static_cast<std::uint32_t>(r.first) << "-" << static_cast<std::uint32_t>(r.second);
      return s.str();
    }
    default: {
      // The punctuation kinds and the error tokens read as their message text.
      std::string m = token_to_string(t);
      // Takes the quotes off messages such as "'>>'", which becomes ">>". Texts without quotes,
      // such as "bad URL token", pass unchanged.
      if (m.size() > 2 && m.front() == '\'' && m.back() == '\'') m = m.substr(1, m.size() - 2);
      return m;
    }
  }
}

// The result has no piece for the end of the input, so an empty text gives an empty string. A "_"
// stands for a space token, while a blank only separates two pieces.
std::string scan(std::string_view input) {
  std::string out;
  for (const token& t : tokenise_string(input)) {
    if (!out.empty()) out += ' ';
    out += describe(t);
  }
  return out;
}

struct scan_case {
  std::string input;
  std::string want;
};

void check_table(const std::vector<scan_case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(scan(c.input), c.want) << "input: " << c.input;
}

TEST(Tokenise, CommentsAndWhitespace) {
  check_table({
      {"", ""},
      {"a/**/b", "ident:a ident:b"},
      {"a /* x */ b", "ident:a _ _ ident:b"},
      {"a /* never closed", "ident:a _"},
      {"/***/x", "ident:x"},
      {"a/**", "ident:a"},
      {" \t\r\n\f x", "_ ident:x"},
  });
}

// A dot or an "e" belongs to the number only when digits follow, so "1e+" falls apart into three
// tokens. Integers clamp to the 32-bit range, even where the digits would overflow 64 bits, while
// floats go to infinity or zero. Units and "%" stay separate tokens here.
TEST(Tokenise, Numbers) {
  check_table({
      {"1e3", "num:1e3=f1000"},
      {"+.5", "num:+.5=f0.5"},
      {"-7", "num:-7=i-7"},
      {"1.", "num:1=i1 ."},
      {"1e", "num:1=i1 ident:e"},
      {"1e+", "num:1=i1 ident:e +"},
      {"1E-2", "num:1E-2=f0.01"},
      {"2.5e+1", "num:2.5e+1=f25"},
      {"99999999999", "num:99999999999=i2147483647"},
      {"-99999999999", "num:-99999999999=i-2147483648"},
      {"99999999999999999999999", "num:99999999999999999999999=i2147483647"},
      {"-99999999999999999999999", "num:-99999999999999999999999=i-2147483648"},
      {"1e999", "num:1e999=finf"},
      {"-1e999", "num:-1e999=f-inf"},
      {"1e-999", "num:1e-999=f0"},
      {"10px", "num:10=i10 ident:px"},
      {"50%", "num:50=i50 %"},
      {"1.5.5", "num:1.5=f1.5 num:.5=f0.5"},
  });
}

// The longest marker wins, and a partial one falls back to single tokens: "<!--" is one token,
// "<!-" is three. "||" has no token of its own, and ">>=" splits after the second ">".
TEST(Tokenise, SignsAndMarkers) {
  check_table({
      {"+a", "+ ident:a"},
      {"--x", "ident:--x"},
      {"-", "-"},
      {"-->", "-->"},
      {"<!--", "<!--"},
      {"<!-", "< ! -"},
      {"-\\-x", "ident:--x"},
      {"- x", "- _ ident:x"},
      {"$x", "delim:$ ident:x"},
      {"^=", "^="},
      {"||", "| |"},
      {">>=", ">> ="},
      {"~= |= $= *= <= >= < > = * ~ /", "~= _ |= _ $= _ *= _ <= _ >= _ < _ > _ = _ * _ ~ _ /"},
      {"!%(),:;[]{}", "! % ( ) , : ; [ ] { }"},
      {"\x01\x7f`", "delim:\x01 delim:\x7f delim:`"},
  });
}

// At-keywords and function names are lower-cased, while plain names and hashes keep their case. A
// hash is a hash_id only if its text could start a name, hence "#-x" but not "#-1". Some literals
// are split before "d" because that letter would otherwise extend the hex escape.
TEST(Tokenise, NamesHashesAndAtKeywords) {
  check_table({
      {"@MEDIA", "at:media"},
      {"@1", "delim:@ num:1=i1"},
      {"@-x", "at:-x"},
      {"#1a", "hash:1a"},
      {"#a1", "hash_id:a1"},
      {"#-x", "hash_id:-x"},
      {"#-1", "hash:-1"},
      {"#", "delim:#"},
      {"#Ab", "hash_id:Ab"},
      {"Foo(", "fn:foo"},
      {"FOO", "ident:FOO"},
      {"r\xc3\xaa" "d", "ident:r\xc3\xaa" "d"},
      // An ill-formed byte reads as U+FFFD, which starts a name.
      {"a\xff", "ident:a\xef\xbf\xbd"},
      {"\xff", "ident:\xef\xbf\xbd"},
  });
}

// Only an unquoted address becomes a url token; a quote after the parenthesis gives a function
// token followed by a string. A bad URL swallows everything up to its closing parenthesis, so
// scanning goes on at the blank before "x". The end of the input closes "url(a" but makes "url(a "
// bad.
TEST(Tokenise, Urls) {
  check_table({
      {"url(a)", "url:a"},
      {"URL( a )", "url:a"},
      {"url(a", "url:a"},
      {"url(a ", "bad URL token"},
      {"url(a b)", "bad URL token"},
      {"url(a b) x", "bad URL token _ ident:x"},
      {"url('a')", "fn:url str:a )"},
      {"url(  \"a\")", "fn:url str:a )"},
      {"url(a\\)b)", "url:a)b"},
      {"url(a\\\nb) x", "bad URL token _ ident:x"},
      {"url(a(b) x", "bad URL token _ ident:x"},
      {"url(a\\", "url:a\xef\xbf\xbd"},
      {"url()", "url:"},
      {"u\\72l(x)", "url:x"},
  });
}

// A raw newline breaks the string, and scanning resumes at that newline. In the last row "b" is
// therefore a name, and the final quote opens a new, empty string that the end of the input
// closes.
TEST(Tokenise, Strings) {
  check_table({
      {"'abc", "str:abc"},
      {"\"a'b\"", "str:a'b"},
      {"'a\\\nb'", "str:ab"},
      {"'a\\'b'", "str:a'b"},
      {"'a\\", "str:a"},
      {"'a\nb'", "unmatched quote _ ident:b str:"},
  });
}

// An escape takes at most six hex digits and one white space after them, with CR LF counting as
// one. "\0000416" is therefore 000041, an "A", followed by a plain 6. Zero, surrogates and values
// above 10FFFF become U+FFFD.
TEST(Tokenise, Escapes) {
  check_table({
      {"\\31 23", "ident:123"},
      {"\\0", "ident:\xef\xbf\xbd"},
      {"\\D800", "ident:\xef\xbf\xbd"},
      {"\\110000", "ident:\xef\xbf\xbd"},
      {"\\\nx", "delim:\\ _ ident:x"},
      {"\\", "ident:\xef\xbf\xbd"},
      {"\\41\r\nB", "ident:AB"},
      {"\\0000416", "ident:A6"},
      {"a\\ b", "ident:a b"},
  });
}

TEST(Tokenise, UnicodeRanges) {
  check_table({
      {"U+0-7F", "range:0-127"},
      {"u+4??", "range:1024-1279"},
      {"U+1?-5", "range:none"},
      {"U+7F-0", "range:none"},
      {"U+", "ident:U +"},
      {"UA+1", "ident:UA num:+1=i1"},
      {"u+a", "range:10-10"},
      {"U+1?5", "range:261-501"},
      {"U+FFFFFFF", "range:16777215-16777215 ident:F"},
      {"U+??????", "range:0-16777215"},
  });
}

// A mark at the start is dropped. Between blanks it yields no token but splits the white space in
// two, and inside a name it stays part of the name.
TEST(Tokenise, ByteOrderMarks) {
  check_table({
      {"\xef\xbb\xbf" "a", "ident:a"},
      {"a \xef\xbb\xbf b", "ident:a _ _ ident:b"},
      {"a\xef\xbb\xbf" "b", "ident:a\xef\xbb\xbf" "b"},
  });
}

// The explicit lengths are needed: a view built from the bare literal would stop at the NUL before
// the tokeniser saw it. An open string ends there without an error.
TEST(Tokenise, NulEndsTheInput) {
  EXPECT_EQ(scan(std::string_view("ab\0cd", 5)), "ident:ab");
  EXPECT_EQ(scan(std::string_view("'ab\0cd'", 7)), "str:ab");
}

TEST(NextToken, EofKeepsPositionAndRepeats) {
  stringbuf::stringbuf buf(4);
  auto r = next_token("", 0, 1, buf);
  EXPECT_EQ(r.tok.kind, kind::eof);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.line, 1);
  r = next_token("x", 1, 3, buf);
  EXPECT_EQ(r.tok.kind, kind::eof);
  EXPECT_EQ(r.offset, 1);
  EXPECT_EQ(r.line, 3);
  // An offset behind the end is the end as well.
  r = next_token("x", 5, 3, buf);
  EXPECT_EQ(r.tok.kind, kind::eof);
}

TEST(NextToken, CountsLinesAndLeavesTheBufferEmpty) {
  const std::string input = "'ab\ncd /*\r\n*/ x\r\ny";
  stringbuf::stringbuf buf(4);
  struct step {
    kind k;
    lex_offset offset;
    lex_line line;
  };
  // The broken string leaves its newline to the space token, which counts it;
  // CR LF is one newline, also inside a comment.
  const step want[] = {
      {kind::bad_string, 3, 1}, {kind::space, 4, 2},  {kind::ident, 6, 2},  {kind::space, 7, 2},
      {kind::space, 14, 3},     {kind::ident, 15, 3}, {kind::space, 17, 4}, {kind::ident, 18, 4},
      {kind::eof, 18, 4},
  };
  lex_offset offset = 0;
  lex_line line = 1;
  // Each row holds the position after its token. The fifth goes from 7 to 14, since the comment
  // and the blank behind it are passed in one call, which also raises the line to 3.
  for (const step& s : want) {
    auto r = next_token(input, offset, line, buf);
    EXPECT_EQ(r.tok.kind, s.k) << describe(r.tok);
    EXPECT_EQ(r.offset, s.offset) << describe(r.tok);
    EXPECT_EQ(r.line, s.line) << describe(r.tok);
    // One buffer serves all the calls, so text left behind by one token would leak into the next,
    // also after a broken string.
    EXPECT_EQ(buf.length(), 0);
    offset = r.offset;
    line = r.line;
  }
}

TEST(NextToken, QuotedUrlStopsAtTheMark) {
  stringbuf::stringbuf buf(4);
  auto r = next_token("url(\n 'a')", 0, 1, buf);
  EXPECT_EQ(r.tok, make_text(kind::function, "url"));
  // The blank and the newline after the parenthesis are already consumed and counted, and the
  // quote at offset 6 is left for the string token.
  EXPECT_EQ(r.offset, 6);
  EXPECT_EQ(r.line, 2);
}

TEST(NextToken, LongTokensGrowTheBuffer) {
  const std::string name(5000, 'n');
  stringbuf::stringbuf buf(4);
  // The joined input is a temporary that ends with this statement, so the token compared below
  // must own its text.
  auto r = next_token(name + " x", 0, 1, buf);
  EXPECT_EQ(r.tok, make_text(kind::ident, name));
  EXPECT_EQ(r.offset, 5000);
}

TEST(TokenOrder, KindFirstThenFields) {
  EXPECT_TRUE(compare_token(make(kind::eof), make(kind::tilde_eq)) < 0);
  EXPECT_TRUE(compare_token(make_text(kind::ident, "b"), make_text(kind::function, "a")) < 0);
  EXPECT_TRUE(compare_token(make_text(kind::ident, "a"), make_text(kind::ident, "b")) < 0);
  // Every int before every float; equal values then order by their text.
  EXPECT_TRUE(compare_token(make_number(std::int64_t{9}, "9"), make_number(1.0, "1.0")) < 0);
  // The values are equal, so the texts decide: "+" sorts before "1". The next check shows that
  // equal text does not make an int equal to a float.
  EXPECT_TRUE(compare_token(make_number(std::int64_t{1}, "+1"), make_number(std::int64_t{1}, "1")) < 0);
  EXPECT_FALSE(unify_token(make_number(std::int64_t{1}, "1"), make_number(1.0, "1")));
  EXPECT_TRUE(unify_token(make_delim('$'), make_delim('$')));
  EXPECT_FALSE(unify_token(make_unicode_range({{1, 2}}), make_unicode_range({})));
}

TEST(TokenText, MessageTexts) {
  struct text_case {
    token t;
    std::string want;
  };
  const text_case cases[] = {
      {make(kind::eof), "EOF token"},
      {make(kind::greater2), "'>>'"},
      {make(kind::cdo), "<!--"},
      {make(kind::cdc), "-->"},
      {make_text(kind::string, "abc"), "'\"abc\"'"},
      {make_text(kind::string, "a\"b"), "'\"a\\\"b\"'"},
      {make_text(kind::ident, "a b"), "'a\\ b'"},
      {make_text(kind::ident, "a\tb"), "'a\\9 b'"},
      {make_text(kind::ident, "caf\xc3\xa9"), "'caf\xc3\xa9'"},
      {make_text(kind::function, "rgb"), "'rgb('"},
      {make_number(0.5, "+.5"), "'+.5'"},
      {make_text(kind::hash, "1a"), "'#1a'"},
      {make_text(kind::hash_id, "a.b"), "'#a\\.b'"},
      {make_text(kind::at, "media"), "'@media'"},
      {make_text(kind::url, "a('b"), "'url(a\\(\\'b)'"},
      {make_unicode_range({{0, 127}}), "unicode range token"},
      {make(kind::space), "whitespace"},
      {make(kind::bad_url), "bad URL token"},
      {make(kind::bad_string), "unmatched quote"},
      {make_delim(7), "'\\7'"},
      {make_delim(0x9F), "'\\9F'"},
      {make_delim('`'), "'`'"},
      {make_delim(0xE9), "'\xc3\xa9'"},
  };
  // Names are escaped so that they read as CSS again: a tab becomes "\9" plus a blank that ends
  // the escape, while letters such as "é" stay as they are.
  for (const auto& c : cases) EXPECT_EQ(token_to_string(c.t), c.want);
}

TEST(TokenText, StringsAreCutAfterFortyCodePoints) {
  const std::string forty(40, 'x');
  EXPECT_EQ(token_to_string(make_text(kind::string, forty + "yz")), "'\"" + forty + "...\"'");
  // The cut depends on reaching forty, not on passing it: a text of exactly forty gets the dots
  // although nothing is lost, and thirty-nine stays whole.
  EXPECT_EQ(token_to_string(make_text(kind::string, forty)), "'\"" + forty + "...\"'");
  EXPECT_EQ(token_to_string(make_text(kind::string, std::string(39, 'x'))), "'\"" + std::string(39, 'x') + "\"'");
  // Code points, not bytes, are counted.
  std::string accents;
  // Two bytes each, so 41 of them make 82 bytes; a cut by bytes would keep only twenty.
  for (int i = 0; i < 41; ++i) accents += "\xc3\xa9";
  std::string want = "'\"";
  for (int i = 0; i < 40; ++i) want += "\xc3\xa9";
  EXPECT_EQ(token_to_string(make_text(kind::string, accents)), want + "...\"'");
}

TEST(QuoteNames, JoinsEscapedNames) {
  EXPECT_EQ(quote_name("'", "a b", "'"), "'a\\ b'");
  EXPECT_EQ(quote_names("unsupported '", {"foo", "b:r"}, "'"), "unsupported 'foo', 'b\\:r'");
  std::string out = "x";
  // With true, a separator goes before the first name as well, continuing a list already begun in
  // the string. The outer quotes are left to the caller.
  append_quoted_names(out, {"a", "b"}, true);
  EXPECT_EQ(out, "x', 'a', 'b");
  out.clear();
  append_quoted_names(out, {"a"}, false);
  EXPECT_EQ(out, "a");
}

TEST(TokeniseFile, ReadsAndRepairs) {
  std::istringstream in("a \xff");
  auto r = tokenise_file(in);
  ASSERT_TRUE(r.ok());
  // Must hold before the third token is read below; the ill-formed byte arrives there as a name
  // made of U+FFFD.
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[2], make_text(kind::ident, "\xef\xbf\xbd"));
}

}  // namespace
}  // namespace zelvar::css_lexer
