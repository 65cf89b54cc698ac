#include "pack/paginator/advance.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <string>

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

pending_list<footnote_thing> pending(std::vector<footnote_thing> oldest_first) {
  pending_list<footnote_thing> out;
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
    std::vector<keyed<pending_list<footnote_thing>>> columns;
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
template <class List>
std::vector<int> names(const List& l) {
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
    const auto [stay, deferred] = defer_leading_sections(c.side, sections(c.secs), deferred_sections());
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
    const auto [stay, deferred] =
        defer_leading_sections(i % 2 ? page_side::left : page_side::right, secs, deferred_sections());
    ASSERT_TRUE(deferred.empty()) << i;
    ASSERT_TRUE(stay == secs) << i;
    secs = secs.rest();
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  const double spent = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  EXPECT_LT(spent, 0.5 * test_support::time_bound_scale);
}

deferred_sections deferred_of(const std::vector<section>& newest_first) {
  deferred_sections out;
  for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) out = out.with_newest(*it);
  return out;
}

TEST(SectionDeferral, ReleaseCountsDownAndRestoresDocumentOrder) {
  // Deferred newest first: 2 was met after 1.
  const deferred_sections deferred = deferred_of({sec(2, 1), sec(1, 1), sec(0, 3)});
  const auto [secs, still] = release_deferred_sections(true, deferred, sections(std::vector<section>{sec(9, 0)}));
  EXPECT_EQ(names(secs), (std::vector<int>{1, 2, 9}));
  ASSERT_EQ(names(still), (std::vector<int>{0}));
  EXPECT_EQ(desc_of(still.to_vector().front()).sec_defer_page.count, 2);
  EXPECT_EQ(desc_of(secs.front()).sec_defer_page.count, 0);

  // A sided section waits for its side once its count has run down.
  const deferred_sections left = deferred_of({sec(5, 1, fside::left)});
  EXPECT_EQ(names(release_deferred_sections(true, left, sections()).second), (std::vector<int>{5}));
  EXPECT_EQ(names(release_deferred_sections(false, left, sections()).first), (std::vector<int>{5}));
}

TEST(SectionDeferral, TwoPagesLaterAcrossThePages) {
  // Met before page 1 with a count of 2: still waiting after page 1,
  // released after page 2, so it starts on page 3.
  auto [secs, deferred] = defer_leading_sections(page_side::right, sections(std::vector<section>{sec(1, 2), sec(2, 0)}),
                                                 deferred_sections());
  std::tie(secs, deferred) = release_deferred_sections(false, deferred, secs);
  EXPECT_EQ(names(deferred), (std::vector<int>{1}));
  std::tie(secs, deferred) = release_deferred_sections(true, deferred, secs);
  EXPECT_EQ(names(secs), (std::vector<int>{1, 2}));
  EXPECT_TRUE(deferred.empty());
}

// The list as it was kept before: every page runs each count down by one
// and gives back, in document order, those at 0 whose side the page is.
struct counted_list {
  struct entry {
    int name;
    std::int64_t count;
    fside side;
  };
  std::vector<entry> newest_first;
  std::vector<int> pass(bool right) {
    std::vector<entry> kept;
    std::vector<int> back;
    for (entry e : newest_first) {
      e.count = e.count > 1 ? e.count - 1 : 0;  // max(0, count - 1), for the lowest count too
      const bool waits = e.count > 0 || (e.side == fside::left && right) || (e.side == fside::right && !right);
      if (waits)
        kept.push_back(e);
      else
        back.insert(back.begin(), e.name);
    }
    newest_first = kept;
    return back;
  }
};

TEST(SectionDeferral, ReleasesAsTheCountedListDid) {
  struct met {
    int page, name;
    std::int64_t count;
    fside side;
  };
  struct release_case {
    const char* what;
    std::vector<met> sections;  // in the order met
    const char* sides;          // of the pages that pass: r or l
  };
  const release_case cases[] = {
      {"ties come back in the order met", {{0, 1, 2, fside::either}, {0, 2, 2, fside::either}, {1, 3, 1, fside::either}},
       "rlrl"},
      {"a later one with a shorter count comes back first",
       {{0, 1, 4, fside::either}, {1, 2, 1, fside::either}, {1, 3, 3, fside::either}}, "rlrlrl"},
      {"sides wait for their page, then join the order met",
       {{0, 1, 1, fside::left}, {0, 2, 1, fside::right}, {0, 3, 2, fside::either}, {1, 4, 0, fside::right}}, "rrllrl"},
      {"run down while waiting for a side",
       {{0, 1, 3, fside::left}, {0, 2, 1, fside::left}, {2, 3, 0, fside::left}, {2, 4, 1, fside::either}},
       "rrrrrl"},
      {"counts of 0 and below on an either side", {{0, 1, 0, fside::either}, {0, 2, -3, fside::either}, {1, 3, 1, fside::either}},
       "lrl"},
      {"a huge count never comes due", {{0, 1, INT64_MAX, fside::either}, {3, 2, 1, fside::right}}, "lrlrlr"},
      {"the lowest count waits for its side", {{0, 1, INT64_MIN, fside::left}, {1, 2, INT64_MIN, fside::either}}, "rrl"},
  };
  for (const auto& c : cases) {
    counted_list old;
    deferred_sections now;
    const std::string sides = c.sides;
    for (int page = 0; page < static_cast<int>(sides.size()); ++page) {
      for (const met& m : c.sections)
        if (m.page == page) {
          old.newest_first.insert(old.newest_first.begin(), {m.name, m.count, m.side});
          now = now.with_newest(sec(m.name, m.count, m.side));
        }
      const bool right = sides[static_cast<std::size_t>(page)] == 'r';
      const std::vector<int> want = old.pass(right);
      const auto [back, still] = release_deferred_sections(right, now, sections());
      now = still;
      const std::string at = std::string(c.what) + ", page " + std::to_string(page);
      EXPECT_EQ(names(back), want) << at;
      // What still waits, and how long, as the counted list has it.
      const std::vector<section> waiting = now.to_vector();
      ASSERT_EQ(waiting.size(), old.newest_first.size()) << at;
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        EXPECT_EQ(static_cast<int>(tail_size(waiting[i].blocks)), old.newest_first[i].name) << at;
        EXPECT_EQ(desc_of(waiting[i]).sec_defer_page.count, old.newest_first[i].count) << at;
      }
    }
  }
}

// Lists that hold the same sections with the same counts left are the same
// list, whenever each was set aside; a count differs from another as the
// counted list's did.
TEST(SectionDeferral, EqualByWhatIsLeftToWait) {
  const deferred_sections early = release_deferred_sections(true, deferred_of({sec(1, 3)}), sections()).second;
  const deferred_sections late = deferred_of({sec(1, 2)});
  EXPECT_TRUE(early == late);
  EXPECT_EQ(early <=> late, std::weak_ordering::equivalent);
  const deferred_sections longer = deferred_of({sec(1, 4)});
  EXPECT_FALSE(early == longer);
  EXPECT_EQ(early <=> longer, sections(std::vector<section>{sec(1, 2)}) <=> sections(std::vector<section>{sec(1, 4)}));
  EXPECT_FALSE(deferred_of({sec(1, 2), sec(2, 2)}) == deferred_of({sec(2, 2), sec(1, 2)}));
}

// Each page used to run down and rebuild every section still waiting: a
// section met on every page, each waiting as many pages as there are
// sections, made the pass quadratic. A page now looks at a few cells for
// each section it sets aside or gives back.
TEST(SectionDeferral, APageLooksOnlyAtWhatComesDue) {
  for (const int n : {1000, 2000}) {
    deferred_sections deferred;
    const std::int64_t before = deferred_sections::cells_visited();
    std::size_t back = 0;
    for (int page = 0; page < 3 * n; ++page) {
      if (page < 2 * n) deferred = deferred.with_newest(sec(1, n, page % 3 ? fside::either : fside::right));
      auto [secs, still] = release_deferred_sections(page % 2 == 0, deferred, sections());
      back += secs.to_vector().size();
      deferred = still;
    }
    EXPECT_EQ(back, static_cast<std::size_t>(2 * n)) << n;
    const double per_page = static_cast<double>(deferred_sections::cells_visited() - before) / (3.0 * n);
    EXPECT_LT(per_page, 16.0 * std::log2(n)) << n;
  }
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
