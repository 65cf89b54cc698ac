/*
 * Checks the JSON reader, its compact and indented writers, string escaping and the order of
 * values. Most tests run a table of rows, and many send the written text back through the reader
 * to see that the value survives. String values stay in their escaped spelling while map keys are
 * decoded on reading and escaped again on writing, which explains many of the expected texts.
 * Refused input is checked down to the message and position, and nesting is checked on both sides
 * of its limit.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zj = zelvar::json;
using zj::json;

namespace {

// Takes text that is already escaped and wraps it as it stands; plain text would have to go
// through escape_string first.
json str(const char* escaped) { return json(zj::esc_string{escaped}); }

// For texts that must be accepted. A refusal is reported with its position and yields a default
// json, so a table test carries on with its other rows.
json parse_ok(std::string_view text) {
  auto r = zj::parse_string(text);
  EXPECT_TRUE(r.ok()) << "text: " << text << " error at " << r.err().line << ":" << r.err().column << " "
                      << r.err().message.value_or("(no message)");
  return r.ok() ? *r : json();
}

}  // namespace

// Accepted texts, the compact text they write back as, and the round trip
// read -> write -> read giving the same value (compact and indented).
TEST(Json, AcceptsAndRoundTrips) {
  // The output may differ from the input: blanks go, keys come out sorted, and numbers are
  // normalised. -0 has no fraction or exponent, so it is an integer and writes as 0, while 1E2 is
  // a float and writes as 100.0. 1e-400 is too small for a double and becomes 0.0 rather than an
  // error.
  struct row { std::string_view in, out; };
  const row rows[] = {
      {" \t\r\n[ 1 , 2 ]\n ", "[1,2]"},
      {"null", "null"},
      {"true ", "true"},
      {"[true,false,null]", "[true,false,null]"},
      {"{}", "{}"},
      {"[]", "[]"},
      {"[[],{}]", "[[],{}]"},
      {"0", "0"},
      {"-0", "0"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1.5", "1.5"},
      {"1E2", "100.0"},
      {"1e+2", "100.0"},
      {"-2.5e-3", "-0.0025"},
      {"1e-400", "0.0"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"\"\"", "\"\""},
      {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c\/d\b\f\n\r\t")"},
      {R"("\u00e9\u00C9 \uD83D\uDE00")", R"("\u00e9\u00C9 \uD83D\uDE00")"},
      {"\"caf\xC3\xA9 \x7F\"", "\"caf\xC3\xA9 \x7F\""},
      {R"({"b":1,"a":[2,{"d":null,"c":"x"}]})", R"({"a":[2,{"c":"x","d":null}],"b":1})"},
      {R"({"\u0041\n":1})", R"({"A\n":1})"},
      {R"({"k\u0001":"\u0001"})", R"({"k\u0001":"\u0001"})"},
  };
  for (const auto& r : rows) {
    const json v = parse_ok(r.in);
    EXPECT_EQ(zj::to_string(v), r.out) << r.in;
    // Compares values rather than texts, so the indented form can be held to the same value as the
    // compact one.
    EXPECT_EQ(parse_ok(zj::to_string(v)), v) << r.in;
    EXPECT_EQ(parse_ok(zj::to_pretty_string("  ", v)), v) << r.in;
  }
}

TEST(Json, ReadsTheRightAlternatives) {
  EXPECT_EQ(*parse_ok("9223372036854775807").get_int(), std::numeric_limits<std::int64_t>::max());
  // A fraction or an exponent makes a number a float even when its value is whole; without either
  // it is an integer.
  EXPECT_TRUE(parse_ok("1.0").get_float());
  EXPECT_TRUE(parse_ok("1e0").get_float());
  EXPECT_TRUE(parse_ok("10").get_int());
  EXPECT_EQ(parse_ok(R"("a\n")").get_string()->text, "a\\n");  // kept escaped
  const json m = parse_ok(R"({"\u0041":true})");
  ASSERT_TRUE(m.get_map());
  EXPECT_EQ(m.get_map()->count("A"), 1u);  // keys are decoded
}

// Refused texts with the message and the 1-based line and byte column.
TEST(Json, RejectsWithPositionedErrors) {
  struct row { std::string_view in; const char* message; std::size_t line, column; };
  const row rows[] = {
      {"", nullptr, 1, 1},
      {"   ", nullptr, 1, 4},
      {"[1,]", nullptr, 1, 4},
      {"[1 2]", nullptr, 1, 4},
      {R"({"a":1,})", nullptr, 1, 8},
      {R"({"a" 1})", nullptr, 1, 6},
      {R"({1:2})", nullptr, 1, 2},
      {"[1", nullptr, 1, 3},
      {"01", nullptr, 1, 2},
      {"1.", nullptr, 1, 3},
      {"1e", nullptr, 1, 3},
      {"-", nullptr, 1, 2},
      {"+1", nullptr, 1, 1},
      {".5", nullptr, 1, 1},
      {"9223372036854775808", nullptr, 1, 20},
      {"-9223372036854775809", nullptr, 1, 21},
      {"1e400", nullptr, 1, 6},
      {"truex", nullptr, 1, 5},
      {"[nullx]", nullptr, 1, 6},
      {"nul", nullptr, 1, 4},
      {"True", nullptr, 1, 1},
      {"true false", nullptr, 1, 6},
      {"\"abc", nullptr, 1, 5},
      {"\"a\\", nullptr, 1, 4},
      {R"("\u12")", nullptr, 1, 6},
      {R"("\u12G4")", nullptr, 1, 6},
      {"\"a\tb\"", "invalid character", 1, 3},
      {"[\n\"\x01\"]", "invalid character", 2, 2},
      {R"("ab\x")", "invalid escape sequence", 1, 4},
      {R"("\U0041")", "invalid escape sequence", 1, 2},
      {R"("\u0000")", "null character not allowed", 1, 2},
      {R"("x\uDE00")", "unexpected trail surrogate code point", 1, 3},
      {R"("\uD83D")", "expected trail surrogate code point", 1, 2},
      {R"("\uD83Dx")", "expected trail surrogate code point", 1, 2},
      {R"("\uD83D\u0041")", "expected trail surrogate code point", 1, 2},
      {R"("\uD83D\uD83D")", "expected trail surrogate code point", 1, 2},
      {R"({"a":1,"\u0061":2})", "duplicate field name", 1, 8},
      {"{\"a\":1,\n \"a\":{}}", "duplicate field name", 2, 2},
      {"[\n1,\n]", nullptr, 3, 1},
  };
  for (const auto& r : rows) {
    auto res = zj::parse_string(r.in);
    // Must be an ASSERT, since err() is read next and needs a failed result.
    ASSERT_FALSE(res.ok()) << r.in;
    const zj::parse_error want{r.message ? std::optional<std::string>(r.message) : std::nullopt, r.line, r.column};
    EXPECT_EQ(res.err(), want) << r.in << " got " << res.err().message.value_or("(none)") << " at "
                               << res.err().line << ":" << res.err().column;
  }
}

TEST(Json, DeepNestingIsRefusedNotOverflowed) {
  // A reader that recursed without a limit would run out of stack on a million open brackets.
  const std::string open(1'000'000, '[');
  auto r = zj::parse_string(open);
  ASSERT_FALSE(r.ok());
  // The limit is 1000 levels: brackets 1 to 1000 are taken and the one at column 1001 is refused.
  EXPECT_EQ(r.err().column, 1001u);
  EXPECT_FALSE(zj::parse_string(open + std::string(1'000'000, ']')).ok());
  EXPECT_FALSE(zj::parse_string(std::string(1'000'000, '{')).ok());
  std::string mixed;
  // Each round opens a map and a list inside it, so the limit is also met with the two kinds
  // interleaved, a million levels in total.
  for (int i = 0; i < 500'000; ++i) mixed += "{\"a\":[";
  EXPECT_FALSE(zj::parse_string(mixed).ok());

  // The deepest nesting the reader takes is still a full value.
  const json deep = parse_ok(std::string(1000, '[') + std::string(1000, ']'));
  // Copying, comparing, writing and destroying the value must also cope with the full 1000 levels,
  // not just reading it.
  const json copy = deep;
  EXPECT_EQ(copy, deep);
  EXPECT_EQ(parse_ok(zj::to_pretty_string(" ", deep)), deep);
  // The brackets balance here, so it is the depth that is refused and not a missing close.
  EXPECT_FALSE(zj::parse_string(std::string(1001, '[') + std::string(1001, ']')).ok());
}

TEST(Json, WritesFloats) {
  // The number of digits varies with the value: 0.1 needs one, 1.0 / 3.0 takes 16 and 0.1 + 0.2
  // takes 17 to read back exactly. Whole values keep a ".0", without which they would read back as
  // integers.
  struct row { double d; std::string_view out; };
  const row rows[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {1e300, "1e+300"},
      {1e-7, "1e-07"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {5e-324, "4.94065645841247e-324"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(zj::to_string(json(r.d)), r.out);
    // The sign of -0.0 is pinned by the text comparison above, as -0.0 == 0.0 would hold here
    // either way.
    EXPECT_EQ(*parse_ok(r.out).get_float(), r.d) << r.out;
  }
}

// The reader never makes a non-finite float, but code can; the writers must
// still give JSON, and null is the only token JSON has for it.
TEST(Json, NonFiniteFloatsWriteAsNull) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  // Each value is written alone and inside a list, by both writers, and the list must still parse
  // afterwards.
  for (double d : bad) {
    EXPECT_EQ(zj::to_string(json(d)), "null");
    const json l(zj::list{json(d), json(1)});
    EXPECT_EQ(zj::to_string(l), "[null,1]");
    EXPECT_EQ(zj::to_pretty_string("\t", l), "[\n\tnull,\n\t1\n]");
    EXPECT_TRUE(zj::parse_string(zj::to_string(l)).ok());
  }
}

TEST(Json, WritesIndented) {
  // Empty lists and maps stay on one line as [] and {}, and the keys come out sorted although the
  // input has b first.
  const json v = parse_ok(R"({"b":[1,[],{}],"a":{"x":"y"},"c":[]})");
  EXPECT_EQ(zj::to_pretty_string("  ", v),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": \"y\"\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    [],\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": []\n"
            "}");
  // The first argument is the unit repeated for each level, the second a prefix put on each line
  // after the first. The closing bracket is back at level zero and so gets the prefix alone.
  EXPECT_EQ(zj::to_indented_string("-", ">", parse_ok("[1,2]")), "[\n>-1,\n>-2\n>]");
  EXPECT_EQ(zj::to_pretty_string("  ", json(true)), "true");
  EXPECT_EQ(zj::to_pretty_string("  ", parse_ok("{}")), "{}");
  // An empty unit still breaks lines.
  EXPECT_EQ(zj::to_pretty_string("", parse_ok(R"({"k":1})")), "{\n\"k\": 1\n}");
}

TEST(Json, KeysAreWrittenEscapedInByteOrder) {
  // Keys sort as unsigned bytes: Z (5A) comes before a (61), and the key starting with C3 comes
  // last. They are held plain here, so the quote and the 0B byte get their escapes from the
  // writer.
  zj::map m;
  m.emplace("b", json(1));
  m.emplace("a", json(2));
  m.emplace("\xC3\xA9", json(3));
  m.emplace("Z", json(4));
  m.emplace("q\"\x0B", json(5));
  EXPECT_EQ(zj::to_string(json(m)), R"({"Z":4,"a":2,"b":1,"q\"\u000B":5,")" "\xC3\xA9" R"(":3})");
}

TEST(Json, EscapeString) {
  struct row { std::string_view plain, escaped; };
  const row rows[] = {
      {"plain / text", "plain / text"},
      {std::string_view("\x01", 1), "\\u0001"},
      {"\x0B", "\\u000B"},
      {"\x1F", "\\u001F"},
      {std::string_view("\0", 1), "\\u0000"},
      {"\"\\", "\\\"\\\\"},
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"\x7F\xC3\xA9\xFF", "\x7F\xC3\xA9\xFF"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(zj::escape_string(r.plain).text, r.escaped) << r.escaped;
    if (r.plain.find('\0') == std::string_view::npos) {
      EXPECT_EQ(zj::unescape_string(r.escaped), r.plain) << r.escaped;
    }
  }
}

TEST(Json, UnescapeString) {
  struct row { std::string_view escaped, plain; };
  const row rows[] = {
      {"no escapes \xFF", "no escapes \xFF"},
      {R"(a\"b\\c\/d\b\f\n\r\t)", "a\"b\\c/d\b\f\n\r\t"},
      {R"(\u0041\u00e9\u20AC)", "A\xC3\xA9\xE2\x82\xAC"},
      {R"(\uD83D\uDE00!)", "\xF0\x9F\x98\x80!"},
      {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
      // Escapes the reader refuses each decode to U+FFFD and decoding goes on.
      {R"(\x.)", "\xEF\xBF\xBD."},
      {"\\\xC3\xA9.", "\xEF\xBF\xBD."},
      {R"(\u0000.)", "\xEF\xBF\xBD."},
      {R"(\u12.)", "\xEF\xBF\xBD."},
      {R"(\uD83D.)", "\xEF\xBF\xBD."},
      {R"(\uD83D\u0041)", "\xEF\xBF\xBD" "A"},
      {R"(\uDE00.)", "\xEF\xBF\xBD."},
      {"end\\", "end\xEF\xBF\xBD"},
  };
  for (const auto& r : rows) EXPECT_EQ(zj::unescape_string(r.escaped), r.plain) << r.escaped;
}

TEST(Json, OrderAndEquality) {
  // Alternatives rank in declaration order, whatever their contents.
  const json ranked[] = {json(),           json(false),       json(true),
                         json(-5),         json(7),           json(-1e300),
                         json(2.5),        str(""),           str("A"),
                         str("a"),         json(zj::list{}), json(zj::list{json(1)}),
                         json(zj::list{json(1), json()}), json(zj::list{json(2)}), json(zj::map{}),
                         parse_ok(R"({"a":1})"), parse_ok(R"({"a":2})"), parse_ok(R"({"b":0})")};
  // The table is in strictly ascending order, so comparing two entries must give the same answer
  // as comparing their indexes, equal entries on the diagonal included.
  for (std::size_t i = 0; i < std::size(ranked); ++i) {
    for (std::size_t j = 0; j < std::size(ranked); ++j) {
      EXPECT_EQ(ranked[i] <=> ranked[j], i <=> j) << i << " vs " << j;
    }
  }
  // Integer and float are separate alternatives, so equal numbers do not make equal values. Among
  // floats NaN equals itself and ranks above infinity, unlike with the built-in operators.
  EXPECT_NE(json(1), json(1.0));
  EXPECT_EQ(json(0.0), json(-0.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(json(nan), json(nan));
  EXPECT_GT(json(nan), json(std::numeric_limits<double>::infinity()));
  // Spelled differently: different strings, but the same key.
  EXPECT_NE(parse_ok(R"("\u0041")"), parse_ok(R"("A")"));
  EXPECT_EQ(parse_ok(R"({"\u0041":1})"), parse_ok(R"({"A":1})"));
}

TEST(Json, SourceReaders) {
  // Offsets into a source count from 0, unlike the columns of a parse_error: the bracket is at 2
  // and the x at 12.
  zj::source src("  [1, 2]  \n x");
  EXPECT_EQ(zj::skip_space(src, 0), 2u);
  std::size_t pos = 2;
  auto v = zj::read_value(src, pos);
  ASSERT_TRUE(v);
  EXPECT_EQ(zj::to_string(*v), "[1,2]");
  EXPECT_EQ(pos, 12u);  // trailing white space taken with the value
  // The value itself reads well, but the x after it is left over, and a whole value must reach the
  // end of the text.
  EXPECT_FALSE(zj::read_whole_value(src, 0));
  zj::source whole(" {\"a\" : [ ] } ");
  auto w = zj::read_whole_value(whole, 0);
  ASSERT_TRUE(w);
  EXPECT_EQ(zj::to_string(*w), R"({"a":[]})");
  zj::source partial("{\"a\":1} [");
  EXPECT_FALSE(zj::read_whole_value(partial, 0));
  // Offset 8 is the second bracket, the first byte that could not be taken after the map and its
  // trailing blank.
  EXPECT_EQ(partial.errors.furthest, 8u);
}

// Every prefix of a valid text is refused without reading past its end.
TEST(Json, TruncatedInputIsRefused) {
  const std::string text = R"({"a":[1,-2.5e3,true,null,"x\u00e9\uD83D\uDE00\n"],"b":{}})";
  ASSERT_TRUE(zj::parse_string(text).ok());
  // Starts at the empty text and stops one short of the full one. The outer map closes with the
  // last byte, so no prefix is complete.
  for (std::size_t n = 0; n < text.size(); ++n) {
    const std::string cut = text.substr(0, n);  // own allocation, so ASan sees any overrun
    EXPECT_FALSE(zj::parse_string(cut).ok()) << cut;
  }
}
