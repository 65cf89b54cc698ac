#include "pack/paginator/advance.h"

#include <gtest/gtest.h>
#include <time.h>

#include "support/kept_log.h"
#include "support/time_bound.h"

namespace zelvar::pack {
namespace {

footnote_thing block_note(prepack::element_type t) {
  prepack::block b;
  b.block_type = std::move(t);
  return footnote_thing_alt::block_footnote{shared<prepack::block>(std::move(b))};
}
footnote_thing inline_note(inline_footnote first) {
  return footnote_thing_alt::inline_footnote{list_of<inline_footnote>({std::move(first)})};
}

grow_list<footnote_thing> pending(std::vector<footnote_thing> oldest_first) {
  grow_list<footnote_thing> out;
  for (auto& f : oldest_first) out = rlist::snoc(out, std::move(f));
  return out;
}

TEST(PageAdvance, WarnsOnlyForFootnotesThatNeverStarted) {
  const footnote_thing fresh = block_note(prepack::element_type_alt::original{});
  const footnote_thing rest = block_note(prepack::element_type_alt::remaining{});
  struct warn_case {
    const char* what;
    std::vector<footnote_thing> page;
    std::vector<std::vector<footnote_thing>> columns;
    int warnings;
  };
  const warn_case cases[] = {
      {"nothing pending", {}, {}, 0},
      {"a footnote never placed", {fresh, rest}, {}, 1},
      {"the rest of a split footnote", {rest, fresh}, {}, 0},
      {"an inline footnote's first span", {inline_note(inline_footnote_alt::span{})}, {}, 1},
      {"an inline footnote's leftover", {inline_note(inline_footnote_alt::leftover_inline{})}, {}, 0},
      {"a column's unstarted footnote after a continued page footnote", {rest}, {{fresh}, {fresh}}, 1},
      {"repeated and overflowing blocks",
       {block_note(prepack::element_type_alt::overflowing{})},
       {{block_note(prepack::element_type_alt::repeating{})}},
       1},
  };
  for (const auto& c : cases) {
    test::kept_log log;
    general g;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.pdf_page_num = 7;
    accum a;
    a.page_footnotes = pending(c.page);
    std::vector<keyed<grow_list<footnote_thing>>> columns;
    for (std::size_t i = 0; i < c.columns.size(); ++i)
      columns.push_back({static_cast<std::int64_t>(i), pending(c.columns[i])});
    a.column_footnotes = std::move(columns);
    page_info pi;
    pi.general = std::move(g);
    pi.accum = std::move(a);
    warn_unplaced_footnotes(pi);
    EXPECT_EQ(log.count("cannot fit footnote(s) on page 7"), c.warnings) << c.what;
  }
}

TEST(PageAdvance, RunningValuesCarryTheNewest) {
  prev_page_values carried;
  carried.prev_cvalues = prepack::carried_cvalues::from_list({{"chapter", {1}}, {"section", {4, 1}}});
  carried.prev_tvalues = prepack::carried_tvalues::from_list({{"title", {}}});
  carried.prev_flows = std::vector<std::pair<std::string, static_flow_entry>>{{"header", {false, {}}}};
  // On the page: section took 5 then 6 (most recent first), chapter nothing,
  // a new string and two blocks of a new flow.
  const prepack::page_cvalues counters{{"chapter", {}}, {"section", {{6, 1}, {5, 1}}}};
  const prepack::page_tvalues strings{{"running", {{}}}};
  prepack::block older, newer;
  newer.block_type = prepack::element_type_alt::repeating{};
  page_info pi = page_stuff::add_static_flow_block(page_info{}, "side", older);
  pi = page_stuff::add_static_flow_block(pi, "side", newer);

  const prev_page_values next = next_prev_page_values(carried, *pi.accum, counters, strings);
  EXPECT_EQ(next.prev_cvalues.to_list(), (prepack::counter_values{{"section", {6, 1}}, {"chapter", {1}}}));
  const prepack::text_values strings_next = next.prev_tvalues.to_list();
  ASSERT_EQ(strings_next.size(), 2u);
  EXPECT_EQ(strings_next.front().first, "running");
  EXPECT_EQ(strings_next.back().first, "title");
  ASSERT_EQ(next.prev_flows->size(), 2u);
  EXPECT_EQ(next.prev_flows->front().first, "side");
  EXPECT_EQ(*next.prev_flows->front().second.block, newer);
  EXPECT_EQ(next.prev_flows->back().first, "header");
  EXPECT_FALSE(next.prev_first_page);
}

}  // namespace
}  // namespace zelvar::pack

namespace zelvar::pack {
namespace {

using fside = css::box::float_defer_side;

// A section with a deferral, told from the others by its number of blocks.
section sec(int name, std::int64_t count, fside side = fside::either) {
  prepack::page_desc d;
  d.sec_defer_page = {count, side};
  section s{prepack::opaque<prepack::page_desc>::make(std::make_shared<const prepack::page_desc>(d)), {}};
  s.blocks.list = prepack::blocks(std::vector<prepack::block>(static_cast<std::size_t>(name)));
  return s;
}
std::vector<int> names(const sections& l) {
  std::vector<int> out;
  for (const auto& s : l.to_vector()) out.push_back(static_cast<int>(tail_size(s.blocks)));
  return out;
}

TEST(SectionDeferral, LeadingSectionsWaitUnlessAllWould) {
  struct defer_case {
    const char* what;
    std::optional<page_side> side;
    std::vector<section> secs;
    std::vector<int> stay, deferred;  // deferred newest first
  };
  const defer_case cases[] = {
      {"counted ones wait, in front of the list", page_side::right, {sec(1, 2), sec(2, 1), sec(3, 0)}, {3}, {2, 1}},
      {"a side the page is not", page_side::right, {sec(1, 0, fside::left), sec(2, 0)}, {2}, {1}},
      {"the page's own side goes", page_side::left, {sec(1, 0, fside::left), sec(2, 0)}, {1, 2}, {}},
      {"no side known yet: any side waits", std::nullopt, {sec(1, 0, fside::right), sec(2, 0)}, {2}, {1}},
      {"only leading ones", page_side::left, {sec(1, 0), sec(2, 3)}, {1, 2}, {}},
      {"all would wait: none does", page_side::left, {sec(1, 1), sec(2, 2)}, {1, 2}, {}},
      {"all would wait, the last by its side", page_side::left, {sec(1, 1), sec(2, 0, fside::right)}, {1, 2}, {}},
      {"the other side waits, the page's own stops the run", page_side::left,
       {sec(1, 1), sec(2, 0, fside::right), sec(3, 0, fside::left), sec(4, 2)}, {3, 4}, {2, 1}},
      {"on a right page the right side stops it", page_side::right,
       {sec(1, 0, fside::left), sec(2, 0, fside::right), sec(3, 0)}, {2, 3}, {1}},
  };
  for (const auto& c : cases) {
    const auto [stay, deferred] = defer_leading_sections(c.side, sections(c.secs), sections());
    EXPECT_EQ(names(stay), c.stay) << c.what;
    EXPECT_EQ(names(deferred), c.deferred) << c.what;
  }
}

// Sections that would all wait are packed one by one as they come, and
// before every page the driver asks again which leading ones wait. Walking
// the run to its end each time made a document of such sections quadratic:
// 10,000 of them took seconds here, where asking as they come takes
// milliseconds.
TEST(SectionDeferral, RunThatWouldAllWaitIsNotWalkedPerPage) {
  const int n = 10000;
  std::vector<section> all;
  for (int i = 0; i < n; ++i) all.push_back(sec(1, 1 + i % 3, i % 2 ? fside::left : fside::either));
  sections secs(all);
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  for (int i = 0; i < n; ++i) {
    const auto [stay, deferred] = defer_leading_sections(i % 2 ? page_side::left : page_side::right, secs, sections());
    ASSERT_TRUE(deferred.empty()) << i;
    ASSERT_TRUE(stay == secs) << i;
    secs = secs.rest();
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  const double spent = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  EXPECT_LT(spent, 0.5 * test_support::time_bound_scale);
}

TEST(SectionDeferral, ReleaseCountsDownAndRestoresDocumentOrder) {
  // Deferred newest first: 2 was met after 1.
  const sections deferred(std::vector<section>{sec(2, 1), sec(1, 1), sec(0, 3)});
  const auto [secs, still] = release_deferred_sections(true, deferred, sections(std::vector<section>{sec(9, 0)}));
  EXPECT_EQ(names(secs), (std::vector<int>{1, 2, 9}));
  ASSERT_EQ(names(still), (std::vector<int>{0}));
  EXPECT_EQ(desc_of(still.front()).sec_defer_page.count, 2);
  EXPECT_EQ(desc_of(secs.front()).sec_defer_page.count, 0);

  // A sided section waits for its side once its count has run down.
  const sections left(std::vector<section>{sec(5, 1, fside::left)});
  EXPECT_EQ(names(release_deferred_sections(true, left, sections()).second), (std::vector<int>{5}));
  EXPECT_EQ(names(release_deferred_sections(false, left, sections()).first), (std::vector<int>{5}));
}

TEST(SectionDeferral, TwoPagesLaterAcrossThePages) {
  // Met before page 1 with a count of 2: still waiting after page 1,
  // released after page 2, so it starts on page 3.
  auto [secs, deferred] = defer_leading_sections(page_side::right, sections(std::vector<section>{sec(1, 2), sec(2, 0)}),
                                                 sections());
  std::tie(secs, deferred) = release_deferred_sections(false, deferred, secs);
  EXPECT_EQ(names(deferred), (std::vector<int>{1}));
  std::tie(secs, deferred) = release_deferred_sections(true, deferred, secs);
  EXPECT_EQ(names(secs), (std::vector<int>{1, 2}));
  EXPECT_TRUE(deferred.empty());
}

TEST(BlockTail, FrontThenTheRestOfTheSharedList) {
  prepack::block a, b, c;
  a.block_type = prepack::element_type_alt::remaining{};
  c.block_type = prepack::element_type_alt::repeating{};
  block_tail t{prepack::blocks(std::vector<prepack::block>{a}), prepack::blocks(std::vector<prepack::block>{b, c}), 1};
  EXPECT_EQ(tail_size(t), 2);
  EXPECT_EQ(*tail_first(t), a);
  const prepack::blocks all = tail_blocks(t);
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[1], c);
  t.front = {};
  t.from = 2;
  EXPECT_TRUE(tail_empty(t));
  EXPECT_EQ(tail_first(t), nullptr);
}

}  // namespace
}  // namespace zelvar::pack
