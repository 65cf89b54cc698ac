#include "pack/paginator/advance.h"

#include <gtest/gtest.h>

#include "support/kept_log.h"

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
  carried.prev_cvalues = prepack::counter_values{{"chapter", {1}}, {"section", {4, 1}}};
  carried.prev_tvalues = prepack::text_values{{"title", {}}};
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
  EXPECT_EQ(*next.prev_cvalues, (prepack::counter_values{{"section", {6, 1}}, {"chapter", {1}}}));
  ASSERT_EQ(next.prev_tvalues->size(), 2u);
  EXPECT_EQ(next.prev_tvalues->front().first, "running");
  EXPECT_EQ(next.prev_tvalues->back().first, "title");
  ASSERT_EQ(next.prev_flows->size(), 2u);
  EXPECT_EQ(next.prev_flows->front().first, "side");
  EXPECT_EQ(*next.prev_flows->front().second.block, newer);
  EXPECT_EQ(next.prev_flows->back().first, "header");
  EXPECT_FALSE(next.prev_first_page);
}

}  // namespace
}  // namespace zelvar::pack
