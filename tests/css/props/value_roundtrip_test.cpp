// Whatever the value parser makes, written out and parsed again, is the
// same value: the written text is what var() substitution and scripts see.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/json.h"
#include "css/props/tostring.h"
#include "css/syntax/calc.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"
#include "support/testdata.h"

namespace zelvar::css::tostring {
namespace {

const resource::locator::locator& base() {
  static const auto b = resource::locator::parse_absolute("http://example.test/dir/");
  return b;
}

// What a value holds that the writer spells differently from the source.
struct holds {
  bool hex = false;           // written in the rgb() form
  bool calc = false;          // written simplified
  bool lost_calc = false;     // an expression that cannot be converted: no text at all
  bool token_run = false;     // followed by one space before the next item
};

void scan(const value& v, holds& h) {
  std::visit(
      [&](const auto& alt) {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, values::hexcolor>) {
          h.hex = true;
        } else if constexpr (std::is_same_v<T, values::calc>) {
          h.calc = true;
          if (!calc::convert_calc_expr(alt.expr)) h.lost_calc = true;
        } else if constexpr (std::is_same_v<T, values::tokens>) {
          h.token_run = true;
        } else if constexpr (std::is_same_v<T, values::function>) {
          for (const auto& a : alt.args) scan(a, h);
        } else if constexpr (std::is_same_v<T, values::simple_block> || std::is_same_v<T, values::values>) {
          for (const auto& a : alt.items) scan(a, h);
        } else if constexpr (std::is_same_v<T, values::var> || std::is_same_v<T, values::attr>) {
          if (alt.fallback) scan(alt.fallback->get(), h);
        }
      },
      v.v);
}

// Why a written value may read back as another value; nothing when it
// reads back the same. Unexplained differences name themselves.
std::optional<std::string> round_trip_difference(std::string_view text) {
  auto v = parser::parse_value_string(base(), text);
  if (!v) return std::nullopt;
  const std::string written = value_text(*v);
  auto again = parser::parse_value_string(base(), written);
  if (again && *again == *v) return std::nullopt;
  holds h;
  scan(*v, h);
  // An expression that cannot be converted contributes no text.
  if (h.lost_calc) return "calc() that cannot be converted is left out";
  // The other respellings settle after one round: the text is then stable.
  if (again && value_text(*again) == written) {
    if (h.hex) return "hex colours are written as rgb()";
    if (h.calc) return "calc() is written simplified";
    if (h.token_run) return "a token run takes a space before the next item";
  }
  return "unexplained: " + std::string(text) + " is written " + written;
}

TEST(ValueRoundTrip, Table) {
  const char* texts[] = {
      "12", "12.0", "-0.0", "0.1", "1e21", "1e-7", "3.40282e+38", "+5", "2em", "1.5E3px", "-3.25Q", "50%",
      "0.5%", "\"a\\\"b\\\\c\\a d\"", "\"\\\\\"", "'single'", "\"\\1 \"", "-\\31 x", "\\-", "a\\ b",
      "r\xc3\xaa" "d", "--custom", "url(a.png)", "url(\"a b).png\")", "url('q\"uote')", "U+0-7F", "U+4??",
      "u+0100-024F", "#abc", "#A0B0C0D0", "attr(title)", "attr(data-x px, 2px)", "f(a, b c, g(d))", "[a b]",
      "(c)", "{d}", "calc(1px + 2%)", "calc(100% - (2 * 3em))", "min(1px, 2vw)", "1 / 2", "a, b, c",
      "a,b", "var(--x)", "var(--x, 1px 2px)", "counter(c, lower-roman) \" \" counters(d, \".\")",
      "linear-gradient(to right, red 10%, blue)", "local(\"Font Name\"), url(f.woff2) format(\"woff2\")",
  };
  for (const char* t : texts) {
    ASSERT_TRUE(parser::parse_value_string(base(), t)) << "the table's text does not parse: " << t;
    auto why = round_trip_difference(t);
    EXPECT_TRUE(!why || !why->starts_with("unexplained")) << *why;
  }
  // The respellings, each shown once.
  EXPECT_EQ(round_trip_difference("#abc"), "hex colours are written as rgb()");
  EXPECT_EQ(round_trip_difference("calc(0.5 + 1)"), "calc() is written simplified");
  EXPECT_EQ(round_trip_difference("rgb(from red calc(r + 1%) g b)"), "calc() that cannot be converted is left out");
  EXPECT_EQ(round_trip_difference("-+5"), "a token run takes a space before the next item");
}

// Every value of the WPT property-parsing cases that parses at all.
TEST(ValueRoundTrip, WptValues) {
  ZELVAR_REQUIRE_TESTDATA(dir, "wpt-css-parsing");
  auto doc = json::parse_string(test::read_file(dir + "/cases.json"));
  ASSERT_TRUE(doc.ok());
  const json::list* cases = doc->get_map()->at("cases").get_list();
  ASSERT_NE(cases, nullptr);
  int checked = 0;
  std::map<std::string, int> by_rule;
  for (const json::json& c : *cases) {
    auto it = c.get_map()->find("value");
    if (it == c.get_map()->end() || !it->second.get_string()) continue;
    const std::string text = json::unescape_string(*it->second.get_string());
    if (!parser::parse_value_string(base(), text)) continue;
    ++checked;
    auto why = round_trip_difference(text);
    if (!why) continue;
    EXPECT_FALSE(why->starts_with("unexplained")) << *why;
    ++by_rule[*why];
  }
  std::cout << "values written and read back: " << checked << "\n";
  for (const auto& [rule, n] : by_rule) std::cout << "  read back as another value, " << n << ": " << rule << "\n";
}

}  // namespace
}  // namespace zelvar::css::tostring
