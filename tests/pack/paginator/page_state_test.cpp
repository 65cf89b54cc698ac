/*
 * Page state is updated by functions that take a page_info and return a changed one, leaving their
 * argument as it was. The tests chain such calls, feeding each result into the next, and then read
 * the accumulated floats, footnotes, region blocks and static flow blocks. They pin down two
 * orders that are easy to confuse: that of the keyed entries and that of the items within one
 * entry. Page sides are checked separately, from the page number and the progression flags.
 */
#include "pack/paginator/page_state.h"

#include <gtest/gtest.h>

#include "css/style/style.h"

namespace zelvar::pack {
namespace {

shared<prepack::block> block_no(int n) {
  // Blocks that differ by value: the column identity stands for any content.
  prepack::block b;
  b.block_content = prepack::bcontent_alt::blocks{{}, n};
  return b;
}

// Only the PDF page number and the progression flags are filled in, so what the tests read of a
// page's side or log context has to come from these.
page_info page(std::int64_t pdf_page_num, css::page::page_progression_flags progression = {}) {
  general g;
  g.pdf_page_num = pdf_page_num;
  g.document_progression_flags = progression;
  page_info pi;
  pi.general = g;
  return pi;
}

// By default odd pages fall on the right. Starting on the left swaps the sides, so page 1 is left
// and page 2 right.
TEST(PageState, PageSides) {
  using pg_lr = css::page::first_page_left_or_right;
  using pg_rv = css::page::first_page_recto_or_verso;
  struct side_case {
    const char* what;
    css::page::page_progression_flags progression;
    std::int64_t page;
    bool right;
  };
  const side_case cases[] = {
      {"first page on the right", {}, 1, true},
      {"second page then left", {}, 2, false},
      {"first page on the left", {pg_lr::first_page_on_left, pg_rv::first_page_on_recto}, 1, false},
      {"its second page right", {pg_lr::first_page_on_left, pg_rv::first_page_on_recto}, 2, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_right_page(page(c.page, c.progression)), c.right) << c.what;
  EXPECT_EQ(std::get<log::page>(page_log_context(page(7))).number, 7);
}

TEST(PageState, PageFloatTakesItsDeferralFromTheStyle) {
  // The style defers by two pages and names no side, which must arrive in the float as a count of
  // 2 and the side either.
  const css::style::style_ptr style =
      css::style::set_float_defer_page(css::style::initial_style(), css::box::float_defer_page{2, {}});
  const page_info before = page(1);
  const page_info after = add_page_float(before, block_no(1), *style, css::box::float_position::bottom,
                                         css::box::float_modifier::normal, 300);
  const auto floats = rlist::to_list(after.accum->page_floats);
  ASSERT_EQ(floats.size(), 1u);
  EXPECT_EQ(floats[0].pf_defer_pages, 2);
  EXPECT_EQ(floats[0].pf_defer_side, css::box::float_defer_side::either);
  EXPECT_EQ(floats[0].pf_position, css::box::float_position::bottom);
  // An update copies the one record it changes.
  EXPECT_TRUE(after.general.same(before.general));
  // The old state must still be empty, since other holders of it, such as a saved page, rely on
  // its contents not changing.
  EXPECT_TRUE(rlist::is_empty(before.accum->page_floats));
  EXPECT_NE(before, after);
}

TEST(PageState, ColumnListsKeepOrderAndBringTheirKeyToTheFront) {
  const css::style::style_ptr style = css::style::initial_style();
  const auto a = block_no(1), b = block_no(2), c = block_no(3);
  auto add = [&](const page_info& pi, std::int64_t key, const shared<prepack::block>& blk) {
    return add_column_float(pi, key, blk, *style, css::box::float_position::top, css::box::float_modifier::normal, 0);
  };
  // Calls run from the inside out: a under key 1, b under key 2, then c under key 1 again. That
  // last call must join the existing entry rather than open a third, and leave key 1 in front with
  // a before c.
  page_info pi = add(add(add(page(1), 1, a), 2, b), 1, c);
  const auto& entries = *pi.accum->column_floats;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, 1);
  const auto first = rlist::to_list(entries[0].items);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].pf_block, a);
  EXPECT_EQ(first[1].pf_block, c);

  const footnote_thing x = footnote_thing_alt::block_footnote{a}, y = footnote_thing_alt::block_footnote{b},
                       z = footnote_thing_alt::block_footnote{c};
  // Appending puts a note at the end of its key's list and pushing puts it at the front, so key 5
  // ends up as z, x although x came first.
  pi = push_column_footnote(append_column_footnote(append_column_footnote(pi, 5, x), 6, y), 5, z);
  const auto& notes = *pi.accum->column_footnotes;
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].key, 5);
  EXPECT_EQ(rlist::to_list(notes[0].items), (std::vector<footnote_thing>{z, x}));
}

TEST(PageState, RegionAndFlowBlocksGroupByNameNewestEntryFirst) {
  const auto a = block_no(1), b = block_no(2), c = block_no(3);
  page_info pi = page(1);
  pi = page_stuff::add_region_block(pi, css::page::region::top_center, a);
  pi = page_stuff::add_region_block(pi, css::page::region::left_top, b);
  // The second block for top_center joins the first one's entry behind a, even though left_top was
  // added in between.
  pi = page_stuff::add_region_block(pi, css::page::region::top_center, c);
  const auto& regions = *pi.accum->regions;
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].first, css::page::region::top_center);
  EXPECT_EQ(rlist::to_list(regions[0].second), (std::vector<shared<prepack::block>>{a, c}));
  EXPECT_EQ(regions[1].first, css::page::region::left_top);

  pi = page_stuff::add_static_flow_block(pi, "header", a);
  pi = page_stuff::add_static_flow_block(pi, "footer", b);
  pi = page_stuff::add_static_flow_block(pi, "header", a);  // sent twice: listed twice
  const auto& flows = *pi.accum->static_flows;
  ASSERT_EQ(flows.size(), 2u);
  EXPECT_EQ(flows[0].name, "header");
  // Repeated blocks are not merged, so code that walks a flow must expect the same block more than
  // once.
  EXPECT_EQ(rlist::to_list(flows[0].items), (std::vector<static_flow_entry>{{true, a}, {true, a}}));
  EXPECT_EQ(flows[1].name, "footer");
}

}  // namespace
}  // namespace zelvar::pack
