// Conditional rules in sheets: @media and @supports blocks, the conditions
// of @import and media lists from strings.
#include <gtest/gtest.h>

#include "css/sheets/conditional.h"
#include "fixture.h"

namespace zelvar::test {
namespace {

namespace cp = css::parser;
using lines = std::vector<std::string>;

// The number after "#" runs through the whole sheet, nested blocks included, so it proves order
// across rules: "p" holds #0 from the top level and #1 from inside the print block, and "t" after
// four blocks gets #5. The sheet also covers an "or" with one false side, a block nested in
// another, and an upper-case "@MEDIA" with no condition, which counts as true.
TEST(ConditionalRules, TrueBlocksFileTheirRulesInSourceOrder) {
  const auto e = parse_text(
      "p { color: red }\n"
      "@media print { p { margin: 0 } q { color: blue } }\n"
      "@supports (color: red) or (foo: bar) { @media (color) { r { color: green } } }\n"
      "@MEDIA { s { color: black } }\n"
      "t { color: white }");
  EXPECT_EQ(rule(e, "p"), (lines{"color: red #0", "margin: 0 #1"}));
  EXPECT_EQ(rule(e, "q"), (lines{"color: blue #2"}));
  EXPECT_EQ(rule(e, "r"), (lines{"color: green #3"}));
  EXPECT_EQ(rule(e, "s"), (lines{"color: black #4"}));
  EXPECT_EQ(rule(e, "t"), (lines{"color: white #5"}));
  EXPECT_EQ(warning_texts(e), lines{});
}

// Nothing inside a false block is read: its faults make no warnings.
TEST(ConditionalRules, FalseBlocksAreSkippedUnread) {
  // "x" follows a skipped block on the same line. Its #0 shows that the skipped "color: red" took
  // no index and that the skip ended at the matching "}", past the inner braces and the stray
  // "@foo;". The unknown function "foo(bar)" makes its query false without a warning.
  const auto e = parse_text(
      "@media screen { p { color: red; foo: bar } @foo; } x { color: red }\n"
      "@supports (color: red) and (foo: bar) { p { colr: red } }\n"
      "@supports not (color: red) { p { color: red } }\n"
      "@media print and foo(bar) { p { color: red } }\n"
      "@media not all { p { color: red } }");
  EXPECT_EQ(rule(e, "p"), lines{});
  EXPECT_EQ(rule(e, "x"), (lines{"color: red #0"}));
  EXPECT_EQ(warning_texts(e), lines{});
}

TEST(ConditionalRules, Warnings) {
  const struct {
    const char* css;
    lines warnings;
    bool filed;  // whether "p { color: red }" after the rule is filed
  } cases[] = {
      {"@media print; p { color: red }", {"1: missing conditional block for '@media' rule"}, true},
      {"@supports (color: red); p { color: red }", {"1: missing conditional block for '@supports' rule"}, true},
      {"@media print and (colour) { p { color: red } }", {"1: unknown media feature 'colour'"}, false},
      {"@media (color) and (width: 5)\n and (colour) { p { color: red } }",
       {"1: bad value for media feature 'width'", "2: unknown media feature 'colour'"}, false},
      {"@media print foo { p { color: red } }", {"1: parse error in media query at 'foo'"}, false},
      {"@media print,, screen { p { color: red } }", {"1: missing media condition"}, true},
      {"@media (device-pixel-ratio: 2) { p { color: red } }", {"1: unknown media feature 'device-pixel-ratio'"},
       false},
      {"@supports (color: red) and (color: blue) or (color: green) { p { color: red } }",
       {"1: parse error in condition at 'or'"}, false},
      {"@supports { p { color: red } }", {"1: missing supports condition"}, false},
      {"@supports color: red { p { color: red } }", {"1: parse error in condition at 'color'"}, false},
  };
  for (const auto& c : cases) {
    const auto e = parse_text(c.css);
    EXPECT_EQ(warning_texts(e), c.warnings) << c.css;
    EXPECT_EQ(!rule(e, "p").empty(), c.filed) << c.css;
  }
}

// The device-pixel-ratio names reach the log as one summary line, not as
// a warning each.
TEST(ConditionalRules, UnsupportedMediaFeaturesAreSummarised) {
  const auto e = parse_text("@media (device-pixel-ratio: 2), (min-device-pixel-ratio: 2) { p { color: red } }");
  EXPECT_EQ(rule(e, "p"), lines{});
  kept_log log;
  // The folding into one line happens here, at reporting time; a parse still records such a name
  // as an ordinary warning, as the device-pixel-ratio row of the Warnings test shows.
  css::warnings::report_warnings(log.handle, e.warnings);
  EXPECT_EQ(log.lines(), (lines{"msg|wrn|t.css|unsupported media features: device-pixel-ratio, min-device-pixel-ratio"}));
}

// A conditional rule without its block hands the "}" of the enclosing
// block back, so that block ends there: "<!--" after it is then read at the
// top level, where it is skipped, rather than inside the block, where it
// would begin a (broken) rule set.
TEST(ConditionalRules, MissingBlockLeavesTheEnclosingBraceAlone) {
  auto e = parse_text("@media print { @media print } <!-- p { color: red } -->");
  EXPECT_EQ(warning_texts(e), (lines{"1: missing conditional block for '@media' rule"}));
  EXPECT_EQ(rule(e, "p"), (lines{"color: red #0"}));

  // With both condition and block absent, two warnings are due, the one for the condition first.
  e = parse_text("@media print { @supports } <!-- p { color: red } -->");
  EXPECT_EQ(warning_texts(e),
            (lines{"1: missing supports condition", "1: missing conditional block for '@supports' rule"}));
  EXPECT_EQ(rule(e, "p"), (lines{"color: red #0"}));

  // The inner condition is false for print this time; a missing block is reported all the same.
  e = parse_text("@supports (color: red) { @media screen and (color) } <!-- p { color: red } -->");
  EXPECT_EQ(warning_texts(e), (lines{"1: missing conditional block for '@media' rule"}));
  EXPECT_EQ(rule(e, "p"), (lines{"color: red #0"}));
}

// The data: URL carries the imported sheet, so a filed "q" means that the import was followed,
// with no file needed. Inside supports() both a bare declaration and a parenthesised condition are
// accepted, and content that is not understood, such as "foo bar", is false without a warning.
TEST(ConditionalRules, ImportConditions) {
  const std::string target = "@import 'data:text/css,q{color:red}'";
  const struct {
    std::string css;
    bool loaded;
    lines warnings;
  } cases[] = {
      {target + ";", true, {}},
      {target + " print;", true, {}},
      {target + " screen;", false, {}},
      {target + " print, screen;", true, {}},
      {target + " supports(color: red);", true, {}},
      {target + " supports((color: red)) print;", true, {}},
      {target + " supports(display: grid) screen;", false, {}},
      {target + " supports(foo bar);", false, {}},
      {target + " supports(foo: bar);", false, {}},
      {target + " supports(not (foo: bar)) all;", true, {}},
      {target + " print and (colour);", false, {"1: unknown media feature 'colour'"}},
      {target + " print foo;", false, {"1: parse error in media query at 'foo'"}},
      {target + " print { }", false, {"1: parse error in '@import' rule at '{'"}},
  };
  for (const auto& c : cases) {
    // The trailing "p" must be filed in every row, so a refused import may not swallow the rule
    // after it, even where a "{ }" stands in place of the ";".
    const auto e = parse_text(c.css + " p { color: red }");
    EXPECT_EQ(!rule(e, "q").empty(), c.loaded) << c.css;
    EXPECT_EQ(warning_texts(e), c.warnings) << c.css;
    EXPECT_FALSE(rule(e, "p").empty()) << c.css;
  }
}

TEST(ConditionalRules, MediaListFromString) {
  cp::env e = cp::new_env(print_medium());
  const auto base = resource::locator::parse_absolute("file:///doc.html");
  const auto queries = cp::parse_media_list(base, log::filename_tag{"doc.html", "[media]"}, "screen, print", e);
  // The false "screen" query is kept in the list; evaluation then succeeds because one query,
  // "print", holds.
  EXPECT_EQ(queries.size(), 2u);
  EXPECT_TRUE(css::media::evaluate_media_queries(log::filename{"doc.html"}, e.media, queries, e.warnings));
  EXPECT_TRUE(e.warnings.empty());

  // The same environment is reused, so the exact comparison below relies on the first list having
  // left no warnings.
  const auto bad = cp::parse_media_list(base, log::filename_tag{"doc.html", "[media]"}, "only;", e);
  ASSERT_EQ(warning_texts(e), (lines{"1: parse error in media query after 'only'"}));
  // A list that failed to parse must be false. It may not pass for an empty condition, which is
  // true, as the bare "@MEDIA" block above shows.
  EXPECT_FALSE(css::media::evaluate_media_queries(log::filename{"doc.html"}, e.media, bad, e.warnings));
}

// Hostile nesting: 100,000 parentheses in every place a condition is read,
// and 100,000 nested blocks, neither overflow the stack.
TEST(ConditionalRules, DeepNestingIsBounded) {
  const std::size_t n = 100000;
  const std::string open(n, '('), close(n, ')');
  const std::string after = " { p { color: red } } q { color: blue }";

  // Nesting that is too deep costs one warning and the block, but the sheet goes on: "q" is filed
  // with #0.
  auto e = parse_text("@media " + open + "color" + close + after);
  EXPECT_EQ(warning_texts(e), (lines{"1: parse error in media query at '('"}));
  EXPECT_EQ(rule(e, "p"), lines{});
  EXPECT_EQ(rule(e, "q"), (lines{"color: blue #0"}));

  // The same depth in @supports just makes the condition false, without a warning.
  e = parse_text("@supports " + open + "color: red" + close + after);
  EXPECT_EQ(warning_texts(e), lines{});
  EXPECT_EQ(rule(e, "p"), lines{});
  EXPECT_EQ(rule(e, "q"), (lines{"color: blue #0"}));

  // Here the ";" already ends the import, so the block that opens the shared tail stands alone as
  // a rule without a selector. Only the filed rules are checked, not the warnings.
  e = parse_text("@import 'data:text/css,r{color:red}' supports(" + open + "color: red" + close + ");" + after);
  EXPECT_EQ(rule(e, "r"), lines{});
  EXPECT_EQ(rule(e, "q"), (lines{"color: blue #0"}));

  // Unclosed, the parentheses run to the end of the input.
  e = parse_text("@media " + open + after);
  // The block and "q" are taken in by the open parentheses, hence the second warning and no "q".
  EXPECT_EQ(warning_texts(e),
            (lines{"1: parse error in media query at '('", "1: missing conditional block for '@media' rule"}));
  EXPECT_EQ(rule(e, "q"), lines{});

  cp::env list_env = cp::new_env(print_medium());
  const auto base = resource::locator::parse_absolute("file:///doc.html");
  const auto queries = cp::parse_media_list(base, log::filename{"doc.html"}, open + "color" + close, list_env);
  EXPECT_FALSE(css::media::evaluate_media_queries(log::filename{"doc.html"}, list_env.media, queries,
                                                  list_env.warnings));

  std::string blocks;
  // Both conditions are true, so no level is skipped as false and the parser has to descend until
  // its own limit stops it.
  for (std::size_t i = 0; i < n; ++i) blocks += i % 2 ? "@supports (color: red) {" : "@media print {";
  e = parse_text(blocks + " p { color: red } " + std::string(n, '}') + " q { color: blue }");
  // Even levels are @media and odd ones @supports, so the name in this text depends on whether the
  // limit falls on an even or odd level. One warning covers everything below that level.
  EXPECT_EQ(warning_texts(e), (lines{"1: parse error in '@media' rule at '{'"}));
  EXPECT_EQ(rule(e, "p"), lines{});
  // The "}" signs of the refused levels must be consumed with them, or "q" would not be read as a
  // plain top-level rule.
  EXPECT_EQ(rule(e, "q"), (lines{"color: blue #0"}));
}

}  // namespace
}  // namespace zelvar::test
