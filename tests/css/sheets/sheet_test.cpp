// Sheets: rule sets filed by selector, declaration blocks, the at-rule
// dispatch, start rules and recovery.
#include <gtest/gtest.h>

#include "css/props/propnames.h"
#include "css/props/tostring.h"
#include "css/select/parse_selector.h"
#include "fixture.h"

namespace zelvar::test {
namespace {

namespace cp = css::parser;

using lines = std::vector<std::string>;

TEST(Sheet, RuleSetsShareOneEntryPerSelector) {
  auto e = parse_text("p { color: red } p { color: blue }");
  // The number after # is the order of the declaration in the environment. Two different values
  // for one property are both kept, the later one first.
  EXPECT_EQ(rule(e, "p"), (lines{"color: blue #1", "color: red #0"}));
  e = parse_text("p { color: red } p { color: red !important }");
  // Declarations with the same name and value collapse into one, and the heavier is kept: here the
  // !important one, in the next case the later one.
  EXPECT_EQ(rule(e, "p"), (lines{"color: red ! #1"}));
  e = parse_text("p { color: red; color: red }");
  EXPECT_EQ(rule(e, "p"), (lines{"color: red #1"}));
  e = parse_text("h1, h2 { margin: 0 }");
  // The block is parsed once for the whole selector list, so both entries hold the same
  // declaration under the same number.
  EXPECT_EQ(rule(e, "h1"), (lines{"margin: 0 #0"}));
  EXPECT_EQ(rule(e, "h2"), (lines{"margin: 0 #0"}));
  EXPECT_TRUE(warning_texts(e).empty());
}

TEST(Sheet, StatementsAndTheirWarnings) {
  // Recovery decides the rule counts. An error in a selector drops everything up to the end of the
  // next block, so in "p; q {...} r {...}" q is lost with p and only r is filed. An error in a
  // declaration costs only that declaration, and a block left with none files no entry. Any style
  // rule or @namespace before an @import makes it too late. Vendor and hack names such as _zoom or
  // *color are passed over without a warning, and the end of the text closes an open block.
  const struct {
    const char* css;
    lines warnings;
    std::size_t rules;
  } cases[] = {
      {"p {}", {}, 0},
      {"{ color: red }", {"1: missing selectors in style rule"}, 0},
      {"p", {"1: missing declarations in style rule"}, 0},
      {"p; q { color: red } r { color: red }", {"1: parse error in selector at ';'"}, 1},
      {"} p { color: red } q { color: red }", {"1: unmatched '}' in selector"}, 1},
      {"<!-- p { color: red } -->", {}, 1},
      {"@keyframes x { from { color: red } } @-webkit-keyframes y { } p { color: red }", {}, 1},
      {"@zelvar-foo x; @-zelvar-foo { } @foo;", {"1: unknown '@zelvar-foo' rule", "1: unknown '@-zelvar-foo' rule",
                                                 "1: unknown '@foo' rule"}, 0},
      {"p { color: red } @import url(a.css);", {"1: discarded '@import' rule"}, 1},
      {"@namespace x url(x); @import 'a.css';", {"1: discarded '@import' rule"}, 0},
      {"@charset 12;\np { color: red }", {"1: parse error in '@charset' rule at '12'"}, 1},
      {"@import url( 'a' x);", {"1: bad argument to 'url()' at 'x'"}, 0},
      {"@import url(1 2);", {"1: bad URL token in '@import' rule"}, 0},
      {"@import 12;", {"1: parse error in '@import' rule at '12'"}, 0},
      {"@namespace x y;", {"1: parse error in '@namespace' rule at 'y'"}, 0},
      {"p {\n  colour: red;\n  color red;\n  color:;\n  color: red )\n}",
       {"2: unknown property 'colour'", "3: missing ':' for property 'color'", "4: missing value for property 'color'",
        "5: unmatched ')' in value of property 'color'"}, 0},
      {"p { _zoom: 1; -webkit-x: 2; zoom: 1; mso-x: 1; *color: red; color: blue }", {}, 1},
      {"p { 12: x; color: red }", {"1: parse error in declaration at '12'"}, 1},
      {"p { color: red", {}, 1},
  };
  for (const auto& c : cases) {
    auto e = parse_text(c.css);
    EXPECT_EQ(warning_texts(e), c.warnings) << c.css;
    EXPECT_EQ(e.rules.size(), c.rules) << c.css;
  }
}

TEST(Sheet, DeclarationValues) {
  auto e = parse_text(
      "p { --Brand: 1; --brand: x y; --empty: ; color: RED ! Important; margin: var(--m) 2px; --odd: {a} b; "
      "COLOR: blue }");
  // Important declarations lead, then the ordinary ones with the latest first, then the custom
  // properties. Property names are folded to lower case, but custom names keep theirs, so --Brand
  // and --brand stay two properties. Space and capitals are allowed in "! Important".
  EXPECT_EQ(rule(e, "p"),
            (lines{"color: RED ! #3", "color: blue #6", "margin: var(--m) 2px #4", "--Brand: 1 #0", "--brand: x y #1",
                   "--empty:  #2", "--odd: {a} b #5"}));
  e = parse_text("p { --a:; color: red !important x }");
  // A custom property may be blank but not missing: "--empty: ;" above has a space for its value
  // and is kept, while "--a:;" has nothing and is dropped.
  EXPECT_EQ(warning_texts(e), (lines{"1: missing value for property '--a'",
                                     "1: parse error in value of property 'color' at 'x'"}));
}

TEST(Sheet, NamespacesScopeTheSheet) {
  auto e = parse_text(
      "@namespace SVG url(http://www.w3.org/2000/svg); @namespace svg 'http://www.w3.org/1998/Math/MathML';"
      "svg|a { color: red } q|b { color: red }");
  // Declaring a prefix a second time raises no warning. Only the rule with the undeclared prefix q
  // is dropped; the one for svg|a is filed.
  EXPECT_EQ(e.rules.size(), 1u);
  EXPECT_EQ(warning_texts(e), (lines{"1: namespace prefix 'q' has not been declared"}));
}

TEST(StyleAttribute, NumbersFromZeroAndReadsBraceAsError) {
  css::warnings::warnings warns;
  const auto base = resource::locator::parse_absolute("file:///doc.html");
  // There is no block to close here, so the brace is an error inside a declaration. It takes
  // "margin: 0" with it up to the semicolon, and top follows as number 1, since a dropped
  // declaration uses no number.
  auto decls = cp::parse_style_attribute(css::origin::style_attribute, base, "color: red; } margin: 0; top: 1px",
                                         warns);
  ASSERT_EQ(decls.size(), 2u);
  EXPECT_EQ(decls[0].index, 0);
  EXPECT_EQ(decls[1].index, 1);
  EXPECT_EQ(decls[1].origin, css::origin::style_attribute);
  ASSERT_EQ(warns.size(), 1u);
  EXPECT_EQ(css::warnings::message_text(warns[0].message), "unmatched '}' in declaration");
}

TEST(Sheet, HostileInputStaysLinearAndShallow) {
  // 100,000 open blocks, functions and brackets: recovery never recurses.
  for (const char* unit : {"{", "(", "[", "a(", "p { x: (", "@media print {", "@page { @top {"}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += unit;
    auto e = parse_text(text);
    // One unclosed construct swallows the rest of the text, so the number of warnings must not
    // grow with the number of units.
    EXPECT_LE(e.warnings.size(), 2u) << unit;
  }
  // One selector filed 100,000 times with differing declarations.
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "p { z-index: " + std::to_string(i) + " }\n";
  auto e = parse_text(text);
  ASSERT_EQ(e.rules.size(), 1u);
  // Every value differs, so nothing collapses and the merge has to carry all 100,000 declarations.
  EXPECT_EQ(css::selector::merged_declarations(e.rules.begin()->second).size(), 100000u);
  // Many @page and @zelvar-pdf rules extend one entry each.
  text.clear();
  for (int i = 0; i < 50000; ++i)
    text += "@page :left { margin-left: " + std::to_string(i) + "mm } @zelvar-pdf { zelvar-pdf-color-conversion: x" +
            std::to_string(i) + " }\n";
  e = parse_text(text);
  const auto pages = css::page::pages_in_order(e.pages);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].second.decls.size(), 50000u);
  // All the @zelvar-pdf rules land in a single entry, as the page rules do, and each adds its one
  // declaration.
  ASSERT_EQ(e.special_rules.size(), 1u);
  EXPECT_EQ(e.special_rules[0].second.size(), 50000u);
  // NUL does not end the sheet.
  e = parse_text(std::string("p { color: red }\0q { color: red }", 34));
  EXPECT_EQ(e.rules.size(), 2u);
}

}  // namespace
}  // namespace zelvar::test
