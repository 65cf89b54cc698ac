/*
 * Checks how counters change at the three places that touch them: the page box, the start of a
 * section and the margin boxes. Styles or section settings supply resets and increments, and the
 * functions return changed lists or page states. The lists are compared in order, and a changed
 * counter moves to the front, so the expected values also pin down the sequence of the changes.
 */
#include "pack/paginator/page_counters.h"

#include <gtest/gtest.h>

#include "base/abort.h"
#include "css/style/style.h"

namespace zelvar::pack {
namespace {

using prepack::counters::counter_list;

// The property group is copied before the counters are set, because the initial style is shared.
css::style::style_ptr counter_style(counter_list resets, counter_list increments) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto m = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  m->mu_counter_reset = std::move(resets);
  m->mu_counter_increment = std::move(increments);
  s->misc_uninh_props = css::style::group<css::style::misc_uninh_props>(std::move(m));
  return s;
}

page_info with_counters(counter_list counters) {
  general g;
  g.page_context_counters = std::move(counters);
  page_info pi;
  pi.general = g;
  return pi;
}

TEST(PageCounters, PageBoxStyle) {
  struct style_case {
    const char* what;
    counter_list resets, increments, before, after;
  };
  // Resets come first, then increments, and the default rise of page by one applies unless the
  // style increments page itself. In the last case the reset puts chapter 1 in front of page 3,
  // page then becomes 3 + 2 = 5 and moves ahead, and chapter becomes 1 + 3 = 4 and ends up first.
  const style_case cases[] = {
      {"page rises by one", {}, {}, {{"page", 3}}, {{"page", 4}}},
      {"an own increment replaces the default", {}, {{"page", 2}}, {{"page", 3}}, {{"page", 5}}},
      {"a reset to 5 shows 6", {{"page", 5}}, {}, {{"page", 3}}, {{"page", 6}}},
      {"other counters start at their amount",
       {},
       {{"chapter", 4}},
       {{"page", 0}},
       {{"chapter", 4}, {"page", 1}}},
      {"a reset and increments each read the list the last one made",
       {{"chapter", 1}},
       {{"page", 2}, {"chapter", 3}},
       {{"page", 3}, {"chapter", 9}},
       {{"chapter", 4}, {"page", 5}}},
  };
  for (const auto& c : cases) {
    const page_info pi = page_style_counters(*counter_style(c.resets, c.increments), with_counters(c.before));
    EXPECT_EQ(*pi.general->page_context_counters, c.after) << c.what;
  }
}

TEST(PageCounters, SectionPageCounter) {
  const counter_list counters{{"chapter", 2}, {"page", 9}};
  // A section's reset is taken as it stands, with no rise by one after it: page is 1, not 2.
  EXPECT_EQ(section_page_counter({1, std::nullopt}, counters), (counter_list{{"page", 1}, {"chapter", 2}}));
  EXPECT_EQ(section_page_counter({std::nullopt, 3}, counters), (counter_list{{"page", 12}, {"chapter", 2}}));
  // The list must already hold a page counter; one without it is a program error, even for a
  // reset.
  EXPECT_THROW(section_page_counter({1, std::nullopt}, {{"chapter", 2}}), zelvar::abort::program_error);
}

TEST(PageCounters, PagesCounterGroups) {
  general g;
  g.page_context_counters = counter_list{{"page", 4}};
  g.user_pages_counter = 4;  // the fourth page of the running group
  g.user_pages_totals = std::vector<std::int64_t>{3, 10};
  g.new_user_pages_totals = std::vector<std::int64_t>{7};
  page_info pi;
  pi.general = g;
  // A reset starts a new group. The finished group's total of 3 goes in front of the 7, and the
  // old list loses its leading 3, so that its first entry, 10, is the total for the group that
  // begins here.
  const page_info after = section_counters(std::nullopt, prepack::counter_reset_and_increment{1, std::nullopt}, pi);
  EXPECT_EQ(after.general->user_pages_counter, 1);
  EXPECT_EQ(*after.general->new_user_pages_totals, (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(*after.general->user_pages_totals, (std::vector<std::int64_t>{10}));
  // An increment without a count so far counts from 1.
  page_info fresh;
  fresh.general = general{};
  const page_info inc = section_counters(std::nullopt, prepack::counter_reset_and_increment{std::nullopt, 2}, fresh);
  EXPECT_EQ(inc.general->user_pages_counter, 3);
  // An increment does not end the group, so no total is written.
  EXPECT_TRUE(inc.general->new_user_pages_totals->empty());
}

TEST(PageCounters, MarginBoxScopes) {
  const counter_list page{{"page", 3}, {"chapter", 1}};
  // A style that touches no counters adds no scope, and page does not rise here as it does for a
  // page box.
  EXPECT_EQ(margin_box_counters(*css::style::initial_style(), page), (counter_scopes{page}));
  // The reset gives the margin box a scope of its own in front, where note becomes 0 + 2 = 2. The
  // chapter counter is found in the page's scope and raised there, 1 + 5 = 6, while x exists
  // nowhere and so starts in the box's own scope.
  const auto stack = margin_box_counters(*counter_style({{"note", 0}}, {{"note", 2}, {"chapter", 5}, {"x", 1}}), page);
  EXPECT_EQ(stack, (counter_scopes{{{"x", 1}, {"note", 2}}, {{"chapter", 6}, {"page", 3}}}));
}

}  // namespace
}  // namespace zelvar::pack
