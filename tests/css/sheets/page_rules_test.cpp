// Page rules: specificity, merging by weight, which rules a page matches,
// and which declaration wins on a page.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace zelvar::test {
namespace {

namespace cp = css::parser;
namespace pg = css::page;

// All sheets go into one environment in the order given, so their page rules meet in the same
// entries. An empty list gives an environment with nothing filed.
cp::env parse_sheets(const std::vector<std::pair<css::origin, std::string>>& sheets) {
  static sheet_fixture fx;
  cp::env e = cp::new_env(print_medium());
  const auto base = resource::locator::parse_absolute("file:///t.css");
  for (const auto& [origin, text] : sheets) cp::parse_sheet(fx.sl(), origin, {}, base, log::filename{"t.css"}, text, e);
  return e;
}

// Gets the typed form of a declaration from the parser itself, so tests can compare values without
// building them by hand. The text must hold exactly one declaration that types as a page
// declaration; if it is dropped, at() throws instead of reading past the end.
pg::page_property typed(const std::string& decl) {
  const auto list = pg::pages_in_order(parse_text("@page { " + decl + " }").pages);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.at(0).second.decls.size(), 1u) << decl;
  return list.at(0).second.decls.at(0).decl;
}

// An empty block still files an entry for its selector, which is what lets a selector be read back
// without any declaration.
pg::page selector(const std::string& text) {
  const auto list = pg::pages_in_order(parse_text("@page " + text + " {}").pages);
  EXPECT_EQ(list.size(), 1u) << text;
  return list.at(0).first;
}

TEST(PageSelectors, Specificity) {
  // The first number counts the page name, the second :first and :nth(), the third the rest, where
  // a side adds 1 and :blank adds 2. So "x :recto:blank" gives 1, 0 and 1 + 2 = 3.
  const struct {
    const char* sel;
    css::specific s;
  } cases[] = {
      {"", {0, 0, 0}},      {":left", {0, 0, 1}},           {":blank", {0, 0, 2}},
      {":first", {0, 1, 0}}, {":nth(4)", {0, 1, 0}},        {"chapter :first:left", {1, 1, 1}},
      {"x :recto:blank", {1, 0, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(pg::page_specificity(selector(c.sel)), c.s) << c.sel;
}

TEST(PageSelectors, ProgressionFlags) {
  using lr = pg::first_page_left_or_right;
  using rv = pg::first_page_recto_or_verso;
  using pb = css::box::page_break;
  // A physical side fixes left or right, and the direction then decides whether that side is recto
  // or verso: left is verso in left-to-right text and recto in right-to-left. A logical side works
  // the other way round, so verso falls on the right when rtl is set. With auto the first page is
  // recto, which is on the left in right-to-left text.
  const struct {
    bool rtl;
    pb side;
    lr l;
    rv r;
  } cases[] = {
      {false, pb::left, lr::first_page_on_left, rv::first_page_on_verso},
      {true, pb::left, lr::first_page_on_left, rv::first_page_on_recto},
      {false, pb::right, lr::first_page_on_right, rv::first_page_on_recto},
      {true, pb::right, lr::first_page_on_right, rv::first_page_on_verso},
      {false, pb::verso, lr::first_page_on_left, rv::first_page_on_verso},
      {true, pb::verso, lr::first_page_on_right, rv::first_page_on_verso},
      {false, pb::recto, lr::first_page_on_right, rv::first_page_on_recto},
      {true, pb::auto_, lr::first_page_on_left, rv::first_page_on_recto},
  };
  for (const auto& c : cases) {
    const auto f = pg::progression_flags(c.rtl, c.side);
    EXPECT_EQ(f.first_page_left_or_right, c.l) << c.rtl << " " << static_cast<int>(c.side);
    EXPECT_EQ(f.first_page_recto_or_verso, c.r) << c.rtl << " " << static_cast<int>(c.side);
  }
  // The default is the same as left-to-right with no side asked for, so page 1 is a right-hand
  // page. The tests below rely on this.
  EXPECT_EQ(pg::default_progression_flags(), pg::progression_flags(false, pb::auto_));
}

TEST(PageSelectors, Matching) {
  const auto ltr = pg::default_progression_flags();
  const auto left_first = pg::progression_flags(false, css::box::page_break::left);
  // The page number decides the side, while the ordinal decides :first and :nth(). A page numbered
  // 2 with ordinal 1 therefore matches "chapter :first:left", and one numbered 1 does not.
  // Starting on the left swaps the sides of all pages, so page 2 becomes recto. Names compare with
  // their letter case, a page without a name fails a named selector, and the empty selector
  // matches even a named blank page.
  const struct {
    pg::page_progression_flags flags;
    std::int64_t number, ordinal;
    std::optional<std::string> name;
    bool blank;
    const char* sel;
    bool matches;
  } cases[] = {
      {ltr, 1, 1, {}, false, ":right", true},
      {ltr, 1, 1, {}, false, ":recto", true},
      {ltr, 1, 1, {}, false, ":left", false},
      {ltr, 1, 1, {}, false, ":verso", false},
      {ltr, 2, 2, {}, false, ":left", true},
      {ltr, 2, 2, {}, false, ":verso", true},
      {ltr, 2, 2, {}, false, ":right", false},
      {left_first, 1, 1, {}, false, ":left", true},
      {left_first, 1, 1, {}, false, ":verso", true},
      {left_first, 2, 2, {}, false, ":recto", true},
      {ltr, 1, 1, {}, false, ":first", true},
      {ltr, 5, 1, {}, false, ":first", true},  // the ordinal counts, not the number
      {ltr, 1, 2, {}, false, ":first", false},
      {ltr, 3, 3, {}, false, ":nth(3)", true},
      {ltr, 3, 2, {}, false, ":nth(3)", false},
      {ltr, 2, 2, {}, true, ":blank", true},
      {ltr, 2, 2, {}, false, ":blank", false},
      {ltr, 1, 1, {}, false, "chapter", false},
      {ltr, 1, 1, "chapter", false, "chapter", true},
      {ltr, 1, 1, "Chapter", false, "chapter", false},
      {ltr, 2, 1, "chapter", false, "chapter :first:left", true},
      {ltr, 1, 1, "chapter", false, "chapter :first:left", false},
      {ltr, 7, 4, "index", true, "", true},
  };
  for (const auto& c : cases) {
    // The values are taken by position, and number and ordinal have the same type, so swapping
    // them would still compile.
    const pg::page_facts p{c.flags, c.number, c.ordinal, c.name, c.blank};
    EXPECT_EQ(pg::selector_matches(p, selector(c.sel)), c.matches)
        << c.sel << " on page " << c.number << " (ordinal " << c.ordinal << ")";
  }
}

// Which of the labelled margin-top declarations wins on a page.
std::string winner(const cp::env& e, std::int64_t page_number) {
  // The number doubles as the ordinal, and the page has neither a name nor the blank flag. So page
  // 1 matches :first and :right, page 2 matches :left, and no named rule applies to either.
  const pg::page_facts p{pg::default_progression_flags(), page_number, page_number, {}, false};
  // Gathers the declarations of every rule that matches, in ascending weight, so the last one is
  // the winner.
  const auto rule = pg::page_rule_for_page(p, pg::pages_in_order(e.pages));
  if (rule.decls.empty()) return "none";
  for (const char* v : {"1in", "2in", "3in", "4in"})
    if (rule.decls.back().decl == typed(std::string("margin-top: ") + v)) return v;
  // Reached when a declaration won that is none of the four labelled margins, which keeps it apart
  // from "none".
  return "other";
}

TEST(PageRules, CascadeOnAPage) {
  using o = css::origin;
  // Specificity is weighed before order, so :first wins on page 1 wherever it stands in the sheet.
  // Page 1 is a right-hand page, so :left:first matches neither page. The two :right:first cases
  // swap their rules, which shows that position decides and not the way the selector is written.
  // Origin outranks specificity: a plain author rule beats a program rule for :first.
  const struct {
    std::vector<std::pair<css::origin, std::string>> sheets;
    std::string page1, page2;
  } cases[] = {
      {{{o::author, "@page :first { margin-top: 1in } @page { margin-top: 2in }"}}, "1in", "2in"},
      {{{o::author, "@page { margin-top: 2in } @page :first { margin-top: 1in }"}}, "1in", "2in"},
      {{{o::user, "@page { margin-top: 3in !important }"},
        {o::author, "@page :first { margin-top: 1in } @page { margin-top: 2in }"}},
       "3in",
       "3in"},
      // The same specificity: the later declaration wins.
      {{{o::author, "@page :left:first { margin-top: 1in } @page :first:left { margin-top: 2in }"}}, "none", "none"},
      {{{o::author, "@page :right:first { margin-top: 1in } @page :first:right { margin-top: 2in }"}}, "2in", "none"},
      {{{o::author, "@page :first:right { margin-top: 2in } @page :right:first { margin-top: 1in }"}}, "1in", "none"},
      // Two rules for one selector form one entry; the later wins.
      {{{o::author, "@page :left { margin-top: 1in } @page :left { margin-top: 2in }"}}, "none", "2in"},
      // Program sheets lose to author sheets; a program !important beats all.
      {{{o::program, "@page :first { margin-top: 1in }"}, {o::author, "@page { margin-top: 2in }"}}, "2in", "2in"},
      {{{o::program, "@page { margin-top: 4in !important }"}, {o::user, "@page { margin-top: 3in !important }"}},
       "4in",
       "4in"},
      {{{o::author, "@page chapter { margin-top: 1in }"}}, "none", "none"},
  };
  for (const auto& c : cases) {
    const auto e = parse_sheets(c.sheets);
    EXPECT_EQ(winner(e, 1), c.page1) << c.sheets.back().second;
    EXPECT_EQ(winner(e, 2), c.page2) << c.sheets.back().second;
  }
}

TEST(PageRules, StyleOfAPage) {
  // The rules that match a page are computed into its style: the :first
  // rule's margin on page 1 only, its margin box there alone, the plain
  // rule's marks on both; a user !important declaration beats both rules.
  const std::string author =
      "@page :first { margin-top: 1in; @top-center { font-size: 20pt } } @page { margin-top: 2in; marks: crop }";
  // The margins are in points: 1in is 72, 2in is 144 and the user's 3in is 216. In the second case
  // the user's value holds on both pages, since !important lifts it above the author's :first rule
  // as well.
  const struct {
    std::vector<std::pair<css::origin, std::string>> sheets;
    double page1, page2;
  } cases[] = {
      {{{css::origin::author, author}}, 72, 144},
      {{{css::origin::user, "@page { margin-top: 3in !important }"}, {css::origin::author, author}}, 216, 216},
  };
  for (const auto& c : cases) {
    const auto list = pg::pages_in_order(parse_sheets(c.sheets).pages);
    // Both pages are computed from the same list of rules and the same initial style, so any
    // difference between them comes from the page number.
    auto style_of = [&](std::int64_t n) {
      const pg::page_facts p{pg::default_progression_flags(), n, n, {}, false};
      return pg::page_style_for_page(css::style::initial_style(), css::default_page_size_info(), p, list);
    };
    const pg::page_style first = style_of(1), second = style_of(2);
    EXPECT_EQ(first.region_body->margin_top, css::box::margin{css::box::margin_length{c.page1}});
    EXPECT_EQ(second.region_body->margin_top, css::box::margin{css::box::margin_length{c.page2}});
    EXPECT_EQ(first.region_style(pg::region::top_center)->font_size.value, 20);
    // Page 2 still has a style for the top-center box, but the rule that sets 20pt does not match
    // it, so the size stays at the initial 12.
    EXPECT_EQ(second.region_style(pg::region::top_center)->font_size.value, 12);
    EXPECT_EQ(second.page_marks, pg::marks::crop);
    // No rule sets a bleed. Its automatic value comes to 6pt when crop marks are on.
    EXPECT_EQ(second.bleed.top, 6);
  }
}

TEST(PageRules, MergingByWeight) {
  // One rule filed twice under an equal selector keeps one copy of each
  // declaration: equal weights keep the one already held.
  auto list = pg::pages_in_order(parse_text("@page :left, :left { margin-top: 1in; @top-left { color: red } }").pages);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second.decls.size(), 1u);
  ASSERT_EQ(list[0].second.regions.size(), 1u);
  // The second number counts the declarations inside the margin box, which are merged in the same
  // way as those of the page.
  EXPECT_EQ(list[0].second.regions[0].second.size(), 1u);

  // Declarations that do not type as page declarations are dropped; the
  // rest stay in ascending weight across rules.
  list = pg::pages_in_order(
      parse_text("@page { margin-top: 2in !important; size: 10em; bleed: -3mm } @page { margin-top: 1in }").pages);
  ASSERT_EQ(list.size(), 1u);
  // Four declarations are written and two survive: a size in em and a negative bleed do not type.
  // The important one comes first in the text but has the greater weight, so it ends up last.
  ASSERT_EQ(list[0].second.decls.size(), 2u);
  EXPECT_LT(list[0].second.decls[0].weight, list[0].second.decls[1].weight);
  EXPECT_EQ(list[0].second.decls[1].decl, typed("margin-top: 2in"));

  // Declarations weighted beforehand (the command line's) share the plain
  // selector's entry with the sheets' plain rules, ordered by weight.
  cp::env e = parse_sheets({});
  const auto cmdline = pg::pages_in_order(parse_text("@page { margin-top: 3in }").pages)[0].second.decls;
  pg::page_pdecls user = cmdline;
  // parse_text files its text as an author sheet, so the copied declaration needs a new weight
  // before it can stand for the user's. It then ranks below any normal author declaration.
  user[0].weight = css::declaration_weight(css::origin_priority(css::origin::user, false), {}, 0);
  // Filed before the sheet is parsed, so the sheet's plain @page rule has to find this entry and
  // join it.
  pg::add_weighted_page_declarations(pg::page{}, e.pages, user);
  static sheet_fixture fx;
  cp::parse_sheet(fx.sl(), css::origin::author, {}, resource::locator::parse_absolute("file:///t.css"),
                  log::filename{"t.css"}, "@page { margin-top: 2in } @page :left { margin-top: 1in }", e);
  list = pg::pages_in_order(e.pages);
  ASSERT_EQ(list.size(), 2u);
  // The entry touched last is listed first: the sheet ends with :left, so the plain selector is
  // second. A default-made page equals the selector of a plain @page rule.
  EXPECT_EQ(list[1].first, pg::page{});
  ASSERT_EQ(list[1].second.decls.size(), 2u);
  EXPECT_EQ(list[1].second.decls[0].decl, typed("margin-top: 3in"));
  // Page 1 is a right-hand page, so the :left rule stays out and the author's 2in beats the user's
  // 3in within the plain entry.
  EXPECT_EQ(winner(e, 1), "2in");
}

TEST(PageRules, ManyDistinctSelectors) {
  // Each new selector is found (or not) through the index: 50,000 distinct
  // names file in well under a second, where a list scan would take minutes.
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "@page p" + std::to_string(i) + " { margin-top: 1in }\n";
  // Names a selector that is already filed, so the count stays at 50,000 while that entry moves to
  // the front and holds both margins.
  text += "@page p7 { margin-top: 2in }";
  const auto list = pg::pages_in_order(parse_text(text).pages);
  ASSERT_EQ(list.size(), 50000u);
  EXPECT_EQ(list.front().first.name, pg::page_name{pg::page_named{"p7"}});
  EXPECT_EQ(list.front().second.decls.size(), 2u);
}

}  // namespace
}  // namespace zelvar::test
