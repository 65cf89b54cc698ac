/*
 * Checks how literal text and counters become one string, and what each lookup leaves behind for
 * later passes. The page state goes in by value and a new state comes back beside the string, with
 * dependencies on totals, footnotes and other pages noted in its accumulator. A shared fixture
 * supplies a page 4 with one known target, so a test picks the counters to evaluate and reads the
 * string or the records.
 */
#include "pack/paginator/eval_text.h"

#include <gtest/gtest.h>

#include "base/rlist.h"
#include "css/props/counter_styles.h"
#include "support/css_value.h"

namespace zelvar::pack {
namespace {

namespace pt = prepack::targets;
namespace cca = prepack::counter_content_alt;

// All targets share one document path and differ by id alone, so a name built in a test matches
// the key the fixture stored.
pt::target_name target(const std::string& id) {
  return pt::target_element{pt::target_docname_canon_path{"/doc.html"}, id};
}

prepack::text_thing text(const std::string& s) {
  return prepack::text_thing(prepack::text_thing_alt::text{textbuf::from_string(s)});
}
prepack::text_thing counter(prepack::counter_content c) {
  return prepack::text_thing(prepack::text_thing_alt::gen_content{prepack::gen_content_alt::counter{std::move(c)}});
}
// Read from a sheet first, as a document's reading would be.
prepack::text_thing target_counter(const std::string& id, const std::string& name) {
  css::testing::parse("target-counter(url(#" + id + "), " + name + ")");
  return counter(cca::target_counter{target(id), name, css::counter_styles::decimal_style(), std::nullopt,
                                     prepack::target_counter_context::element_content_context});
}

// Page 4 of a pass whose totals are not known yet; the target "ch2" sits on
// a page whose chapter counter is 2.
page_info fourth_page(list_of<std::int64_t> totals = {}) {
  general g;
  g.page_context_counters = counter_list({{"page", 4}});
  g.user_pages_totals = std::move(totals);
  pt::target_page_nums nums;
  // The target's page has page counter 7 where the current page has 4, and the current page has no
  // chapter counter at all. A chapter of 2 can therefore come only from the target's page.
  nums.tpn[target("ch2")] = pt::target_page_num{pt::page_num{7, 7, {{"page", 7}, {"chapter", 2}}}, 0, std::nullopt};
  g.target_page_nums = std::move(nums);
  page_info pi;
  pi.general = std::move(g);
  return pi;
}

TEST(EvalText, TextsAndCountersConcatenate) {
  // The first argument is the number of the footnote being set; there is none here.
  const auto [s, pi] = eval_text_things(
      std::nullopt,
      {text("Page "), counter(cca::page_context_counter{"page", css::counter_styles::decimal_style()}), text(" of "),
       counter(cca::pages_counter{css::counter_styles::decimal_style()})},
      fourth_page());
  // The first pass shows 1 for the total and asks for another pass.
  EXPECT_EQ(s, "Page 4 of 1");
  EXPECT_TRUE(pi.accum->link_to_pages_counter);
  // With totals known, the first entry is the one shown: of 12 and 3 the result is 12.
  EXPECT_EQ(eval_text_things(std::nullopt, {counter(cca::pages_counter{css::counter_styles::decimal_style()})},
                             fourth_page(list_of<std::int64_t>({12, 3})))
                .first,
            "12");
}

TEST(EvalText, DependencyRecords) {
  // The last three fields are the records expected in the accumulator. Each case must leave the
  // other kinds untouched, so a counter filed under the wrong kind fails twice.
  struct dep_case {
    const char* what;
    prepack::text_thing thing;
    bool pages;
    std::vector<pt::target_name> footnotes;
    std::vector<pt::target_page_counter> page_counters;
  };
  // The names "pages" and "footnote" have records of their own. Any other name is recorded as a
  // pair of target and counter name, both when the target's page is known, as for "ch2", and when
  // it is not, as for "later". A counter of the current page records nothing.
  const dep_case cases[] = {
      {"a page counter reads the page itself", counter(cca::page_context_counter{"page", css::counter_styles::decimal_style()}), false, {}, {}},
      {"a footnote counter reads the page itself", counter(cca::footnote_counter{css::counter_styles::decimal_style()}), false, {}, {}},
      {"target pages", target_counter("ch2", "pages"), true, {}, {}},
      {"target footnote", target_counter("n1", "footnote"), false, {target("n1")}, {}},
      {"read from the target's page", target_counter("ch2", "chapter"), false, {}, {{target("ch2"), "chapter"}}},
      {"a target not laid out yet", target_counter("later", "chapter"), false, {}, {{target("later"), "chapter"}}},
      {"plain text", text("x"), false, {}, {}},
  };
  for (const auto& c : cases) {
    const page_info pi = eval_text_thing(std::nullopt, c.thing, fourth_page()).second;
    EXPECT_EQ(pi.accum->link_to_pages_counter, c.pages) << c.what;
    // The accumulator keeps its records as an rlist, so they are turned into a plain list before
    // comparing.
    EXPECT_EQ(rlist::to_list(pi.accum->link_to_footnote_counter), c.footnotes) << c.what;
    EXPECT_EQ(rlist::to_list(pi.accum->link_to_page_context_counters), c.page_counters) << c.what;
  }
}

TEST(EvalText, TargetCounterTextAndFootnoteNumber) {
  EXPECT_EQ(eval_text_thing(std::nullopt, target_counter("ch2", "chapter"), fourth_page()).first, "2");
  const auto fn = counter(cca::footnote_counter{css::counter_styles::decimal_style()});
  // Without a footnote number the counter gives an empty string rather than a zero; with 5 it
  // gives "5".
  EXPECT_EQ(eval_text_thing(std::nullopt, fn, fourth_page()).first, "");
  EXPECT_EQ(eval_text_thing(5, fn, fourth_page()).first, "5");
}

TEST(EvalText, ScriptFunctionWithoutHostIsEmpty) {
  prepack::script_func f;
  // The argument is a target footnote counter because evaluating it would leave a record, which
  // makes any evaluation of the arguments visible in the accumulator.
  f.script_func_args = list_of<prepack::text_things>({{target_counter("n1", "footnote")}});
  const page_info before = fourth_page();
  const auto [s, after] =
      eval_script_span(prepack::script_func_context::script_func_context_footnote_call, f, before);
  EXPECT_EQ(s, "");
  // Tests for the same object, not just equal contents: the accumulator must be passed on
  // untouched.
  EXPECT_TRUE(after.accum.same(before.accum));
  // Inside a sequence the function adds nothing and does not stop the pieces after it, so "a" and
  // "b" join directly.
  EXPECT_EQ(eval_text_things(std::nullopt, {text("a"), prepack::text_thing(prepack::text_thing_alt::script_func{f}),
                                            text("b")},
                             before)
                .first,
            "ab");
}

}  // namespace
}  // namespace zelvar::pack
