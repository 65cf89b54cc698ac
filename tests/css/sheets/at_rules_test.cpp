// @page rules, @zelvar-color, @zelvar-pdf, @zelvar-quirks and @font-face.
#include <chrono>

#include <gtest/gtest.h>

#include "css/props/propnames.h"
#include "fixture.h"

namespace zelvar::test {
namespace {

namespace cp = css::parser;
namespace pg = css::page;
using lines = std::vector<std::string>;

// `names` is indexed by the alternative's position in the variant, so its order has to follow the
// variant's. A numbered class is caught first because its text needs the number.
std::string page_text(const pg::page& p) {
  std::string out = std::holds_alternative<pg::page_auto>(p.name) ? "auto" : std::get<pg::page_named>(p.name).name;
  for (const auto& c : p.classes) {
    static const char* const names[] = {":left", ":right", ":recto", ":verso", ":blank"};
    if (auto n = std::get_if<pg::cls::nth_page>(&c)) out += ":nth(" + std::to_string(n->n) + ")";
    else out += names[c.index()];
  }
  return out;
}

// "selector [n decls] region=n ..." for each entry, most recent first.
lines pages(const cp::env& e) {
  lines out;
  for (const auto& [p, r] : pg::pages_in_order(e.pages)) {
    std::string s = page_text(p) + " " + std::to_string(r.decls.size());
    // Regions print as the number of their enum value, so reordering that enum changes the
    // expected texts below.
    for (const auto& [reg, d] : r.regions) s += " r" + std::to_string(static_cast<int>(reg)) + "=" + std::to_string(d.size());
    out.push_back(s);
  }
  return out;
}

// A fault in the selector drops its whole rule, and reading goes on with the next one: the @page
// {} after a bad selector is still filed. A selector list files the block under each of its pages,
// an empty selector counting as auto. :first is the same class as :nth(1), so writing both leaves
// one. Rules with equal selectors share an entry, which is why the last case counts 1 + 1 = 2
// declarations. A class starting with a hyphen drops its rule without a warning.
TEST(PageRules, Selectors) {
  const struct {
    const char* css;
    lines pages;
    lines warnings;
  } cases[] = {
      {"@page { size: a4 }", {"auto 1"}, {}},
      {"@page :FIRST { size: a4 }", {"auto:nth(1) 1"}, {}},
      {"@page :nth(1):first { size: a4 }", {"auto:nth(1) 1"}, {}},
      {"@page :left:right { size: a4 }", {"auto:left:right 1"}, {}},
      {"@page chapter :left { size: a4 }", {"chapter:left 1"}, {}},
      {"@page Chapter {} @page auto {}", {"auto 0", "Chapter 0"}, {}},
      {"@page :first, :left { size: a4 }", {"auto:left 1", "auto:nth(1) 1"}, {}},
      {"@page , :left { }", {"auto:left 0", "auto 0"}, {}},
      {"@page :nth(3), :nth( -2 ), :NTH(2) {}", {"auto:nth(2) 0", "auto:nth(-2) 0", "auto:nth(3) 0"}, {}},
      {"@page :first :left { size: a4 } @page {}", {"auto 0"}, {"1: parse error in page selector at ':'"}},
      {"@page :nth(2n+1) {} @page {}", {"auto 0"}, {"1: bad argument to ':nth()' at 'n'"}},
      {"@page :nth() {}", {}, {"1: missing argument to ':nth()'"}},
      {"@page :nth(2.5) {}", {}, {"1: bad argument to ':nth()' at '2.5'"}},
      {"@page :foo(2) {}", {}, {"1: unknown page class ':foo()'"}},
      {"@page :-custom-class {} @page :foo {}", {}, {"1: unknown page class ':foo'"}},
      {"@page : first {}", {}, {"1: parse error in page selector after ':'"}},
      {"@page :first; p { color: red }", {}, {"1: missing page declarations"}},
      {"@page :left { size: a4 } @page :left { margin: 0 }", {"auto:left 2"}, {}},
  };
  for (const auto& c : cases) {
    auto e = parse_text(c.css);
    EXPECT_EQ(pages(e), c.pages) << c.css;
    EXPECT_EQ(warning_texts(e), c.warnings) << c.css;
  }
  // A long class list stays linear and keeps each class once, in order.
  std::string many = "@page ";
  // The numbers 0 to 49999 run through twice, so half the classes are duplicates and 49999 is the
  // last one kept. Scanning the kept list for each class would take about 2.5 billion comparisons.
  for (int i = 0; i < 100000; ++i) many += ":nth(" + std::to_string(i % 50000) + ")";
  many += " {}";
  const auto e = parse_text(many);
  const auto in_order = pg::pages_in_order(e.pages);
  ASSERT_EQ(in_order.size(), 1u);
  const auto& classes = in_order.front().first.classes;
  ASSERT_EQ(classes.size(), 50000u);
  EXPECT_EQ(std::get<pg::cls::nth_page>(classes.back()).n, 49999);
}

TEST(PageRules, BlockAndMarginBoxes) {
  auto e = parse_text(
      "@page { size: a4; _x: 1; * ; @top-left { content: 'a' } @bottom { } @TOP-LEFT; @foo { } @-x { }\n"
      "@top { color: red } @top-center { color: blue } margin 0; }");
  // @top and @top-center name the same region, hence r8=2; @top-left gives r7=1. The empty @bottom
  // leaves no entry, and @-x is passed over without a warning, unlike @foo.
  EXPECT_EQ(pages(e), (lines{"auto 1 r8=2 r7=1"}));
  EXPECT_EQ(warning_texts(e),
            (lines{"1: unknown property '_x'", "1: parse error in page declaration at '*'",
                   "1: missing region declarations for '@top-left'", "1: unknown page region '@foo'",
                   "2: missing ':' for property 'margin'"}));
  // The page rule's declarations continue the sheet's numbering.
  e = parse_text("p { color: red } @page { size: a4; @top { color: red } } q { color: red }");
  // Four declarations are numbered, the one inside @top included, so the next free index is 4. A
  // margin box with a count of its own would upset the source order of the rules after it.
  EXPECT_EQ(e.index, 4);
}

TEST(ColorRules, FilingAndFaults) {
  auto e = parse_text(
      "@zelvar-color Spot { zelvar-alternate-color: rgb(255, 0, 0); alternate-color: rgba(0, 0, 0, 0.5) }\n"
      "@-zelvar-color \"Two\" { -zelvar-alternate-color: cmyk(0, 1, 0, 0) }\n"
      "@zelvar-color DeviceRGB { alternate-color: red }\n"
      "@zelvar-color CS12 { alternate-color: red } @zelvar-color CS { alternate-color: red }"
      "@zelvar-color cs1 { alternate-color: red } @zelvar-color CS1a { alternate-color: red }\n"
      "@zelvar-color Bad { alternate-color: rgba(0, 0, 0, 0.5) }\n"
      "@zelvar-color None { color: red }\n"
      "@zelvar-color { alternate-color: red } @zelvar-color; @zelvar-color 12 x;\n"
      "@zelvar-color Spot { alternate-color: #00f }");
  EXPECT_EQ(warning_texts(e),
            (lines{"3: invalid color name in '@zelvar-color' rule 'DeviceRGB'",
                   "4: invalid color name in '@zelvar-color' rule 'CS12'", "5: bad color value",
                   "6: missing 'zelvar-alternate-color' property in '@zelvar-color' rule",
                   "7: missing color name in '@zelvar-color' rule", "7: missing color name in '@zelvar-color' rule",
                   "7: parse error in '@zelvar-color' rule at '12'"}));
  lines names;
  for (const auto& [k, v] : e.colors) names.push_back(k.name);
  // Names keep their case and come out in byte order, capitals before small letters. The refused
  // names and the rules without a usable color are absent.
  EXPECT_EQ(names, (lines{"CS", "CS1a", "Spot", "Two", "cs1"}));
  const auto& spot = e.colors.at({"Spot"}).alternate_color;
  EXPECT_EQ(spot, (css::color::color{css::color::computed::rgb{0, 0, 1}}));
  EXPECT_EQ(e.colors.at({"Two"}).alternate_color, (css::color::color{css::color::computed::cmyk{0, 1, 0, 0}}));
}

TEST(PdfRules, OneEntryInSourceOrder) {
  auto e = parse_text(
      "@zelvar-pdf { zelvar-pdf-color-conversion: a } @zelvar-pdf {} @-zelvar-pdf { zelvar-pdf-color-conversion: b }"
      "@zelvar-pdf; @-zelvar-pdf x");
  ASSERT_EQ(e.special_rules.size(), 1u);
  // Both spellings of the rule, with and without the leading hyphen, add to one entry. The empty
  // block between them adds nothing and draws no warning, while a rule with no block does.
  EXPECT_EQ(e.special_rules[0].second.size(), 2u);
  // Index 0 belongs to the first declaration of the sheet, so the list runs in source order.
  EXPECT_EQ(e.special_rules[0].second[0].index, 0);
  EXPECT_EQ(warning_texts(e), (lines{"1: missing declarations in '@zelvar-pdf' rule",
                                     "1: parse error in '@-zelvar-pdf' rule at 'x'"}));
}

// A valid rule replaces the set left by the one before: 12 turns both quirks on and NORMAL clears
// them. A rule with a parse error changes nothing, so the set from 12 survives "normal, x".
// Unknown keywords do not spoil a list: the known ones still count, and the others share one
// warning that names the last first.
TEST(QuirksRules, Keywords) {
  using q = quirks::quirk;
  const struct {
    const char* css;
    quirks::quirks set;
    lines warnings;
  } cases[] = {
      {"@zelvar-quirks line-height-12, fixed-height-avoids-break;", {q::line_height_12, q::fixed_height_avoids_break}, {}},
      {"@zelvar-quirks 12; @zelvar-quirks NORMAL;", {}, {}},
      {"@zelvar-quirks 12; @zelvar-quirks normal, x;", {q::line_height_12, q::fixed_height_avoids_break},
       {"1: parse error in '@zelvar-quirks' rule at ','"}},
      {"@zelvar-quirks line-height-12 fixed-height-avoids-break;", {},
       {"1: parse error in '@zelvar-quirks' rule at 'fixed-height-avoids-break'"}},
      {"@zelvar-quirks a, LINE-HEIGHT-12, b", {q::line_height_12}, {"1: unknown quirks 'b', 'a'"}},
      {"@zelvar-quirks 20191008; @zelvar-quirks 12px;", {}, {"1: parse error in '@zelvar-quirks' rule at 'px'"}},
      {"@zelvar-quirks 20190516;", {q::fixed_height_avoids_break}, {}},
      {"@zelvar-quirks 12.5;", {}, {"1: parse error in '@zelvar-quirks' rule at '12.5'"}},
      {"@zelvar-quirks 20230229;", {},
       {"1: requested version number 20230229 looks like a non-existent date"}},
  };
  for (const auto& c : cases) {
    auto e = parse_text(c.css);
    EXPECT_EQ(e.quirks, c.set) << c.css;
    EXPECT_EQ(warning_texts(e), c.warnings) << c.css;
  }
}

TEST(QuirksForVersion, AgreesWithTheCalendar) {
  using q = quirks::quirk;
  const quirks::quirks both = {q::line_height_12, q::fixed_height_avoids_break};
  const struct {
    std::int64_t n;
    // The samples sit on both sides of each change: 12 gives both quirks, 13 none, and 200 is out
    // of range. The range is judged before the calendar, so 20000229, a real date, and 21991232,
    // which is none, are both kind 3. 21000229 is kind 4 because 2100 is no leap year.
    int kind;  // 0 both, 1 fixed only, 2 none, 3 range, 4 non-date
  } cases[] = {{-1, 3},       {0, 0},        {12, 0},       {13, 2},       {199, 2},      {200, 3},
               {20000300, 3}, {20000301, 0}, {20190515, 0}, {20190516, 1}, {20191007, 1}, {20191008, 2},
               {21991231, 2}, {21991232, 3}, {22000101, 3}, {20000229, 3}, {20010229, 4}, {20040229, 0}, {21000229, 4},
               {20200229, 2}, {20201300, 4}, {20200001, 4}, {20200100, 4}};
  for (const auto& c : cases) {
    // The result is either a set or a warning. std::get throws on the wrong alternative, which
    // fails the test as well.
    auto r = quirks::quirks_for_version(c.n);
    switch (c.kind) {
      case 0: EXPECT_EQ(std::get<quirks::quirks>(r), both) << c.n; break;
      case 1: EXPECT_EQ(std::get<quirks::quirks>(r), quirks::quirks{q::fixed_height_avoids_break}) << c.n; break;
      case 2: EXPECT_EQ(std::get<quirks::quirks>(r), quirks::quirks{}) << c.n; break;
      case 3: EXPECT_TRUE(std::holds_alternative<css::warnings::msg::version_number_range>(
                  std::get<css::warnings::warning_message>(r))) << c.n; break;
      default: EXPECT_TRUE(std::holds_alternative<css::warnings::msg::version_number_non_date>(
                   std::get<css::warnings::warning_message>(r))) << c.n;
    }
  }
  // Every number of the date range agrees with the calendar.
  for (std::int64_t n = 20000301; n <= 21991231; ++n) {
    // The number splits by decimal places: 20230229 gives 2023, 2 and 29, and ok() is false. Month
    // and day parts go up to 99, which the chrono types can hold, so impossible ones reach ok()
    // unchanged.
    const std::chrono::year_month_day d{std::chrono::year(static_cast<int>(n / 10000)),
                                        std::chrono::month(static_cast<unsigned>(n % 10000 / 100)),
                                        std::chrono::day(static_cast<unsigned>(n % 100))};
    const auto r = quirks::quirks_for_version(n);
    // ASSERT stops at the first mismatch; the loop makes nearly two million rounds, and EXPECT
    // could print a failure for each.
    ASSERT_EQ(std::holds_alternative<quirks::quirks>(r), d.ok()) << n;
  }
}

TEST(FontFaceRules, FileFacesOrTheirWarnings) {
  auto e = parse_text(
      "@font-face { font-family: x; src: url(x.woff) }\n"
      "@font-face {\n}\n"
      "@font-face; p { color: red }");
  // The empty rule gives both warnings, family first, at the line after
  // its brace; the rule without a block gives no face.
  EXPECT_EQ(warning_texts(e), (lines{"2: missing 'font-family' property in '@font-face' rule",
                                     "2: missing 'src' property in '@font-face' rule",
                                     "4: missing declarations in '@font-face' rule"}));
  // Of the three rules just the first, which has both family and source, files a face.
  ASSERT_EQ(e.fonts.size(), 1u);
  EXPECT_EQ(e.fonts[0].family, "x");
  EXPECT_EQ(e.fonts[0].src.size(), 1u);
  // The semicolon ends the @font-face that has no block, so the p rule behind it is still read.
  EXPECT_EQ(e.rules.size(), 1u);
}

}  // namespace
}  // namespace zelvar::test
