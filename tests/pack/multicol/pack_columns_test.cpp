#include "pack/multicol/pack_columns.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../wire/wired_fixture.h"
#include "pack/block/blocks.h"

namespace zelvar::pack::columns {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using areas::area;
using css::box::direction;
using test::leaf;
using test::parent;
using test::styled;

using page = test::wide_page;
// The real stages, this one among them.
using Columns = test::wired;
using test::tall;

const areas::areas body = areas::from_area(area{500, 0, 0, 300});

std::vector<prepack::block> tall_blocks(int n, double h) { return std::vector<prepack::block>(n, tall(h)); }

struct multicol_style {
  std::int64_t count = 2;
  double gap = 12;
  css::box::column_fill fill = css::box::column_fill::balance;
  double line_height = 10;
  std::optional<double> height = std::nullopt;
  direction dir = direction::ltr;
  css::style::style_ptr make() const {
    return styled([&](css::style::style& s) {
      test::change_multicol(s, [&](css::style::multicol_uninh_props& m) {
        m.multicol_column_count = css::box::column_count_number{count};
        m.multicol_column_gap = css::box::column_gap_length{gap};
        m.multicol_column_fill = fill;
      });
      if (height) s.height = css::box::width_length{*height};
      test::change_inh(s, [&](css::style::misc_inh_props& i) {
        i.mi_direction = dir;
        i.mi_line_height = css::fonts::line_height{css::fonts::lh::length{line_height}};
      });
    });
  }
};

block::packed<blocks::blocks_res> flow(const page_info& pi, const std::vector<prepack::block>& list) {
  return blocks::pack_blocks(used_style::zero_used_style(), direction::ltr, false, std::nullopt, std::nullopt,
                             blocks::remain_list{{}, prepack::blocks(list), 0}, pi, mc::margin_eater{},
                             mc::margin_eater{}, body);
}

const blocks::blocks_res_alt::packed_main& main_of(const block::packed<blocks::blocks_res>& r) {
  return std::get<blocks::blocks_res_alt::packed_main>(r.res);
}

const multicols& columns_of(const pack::box& b) { return *std::get<box_content_alt::columns>(b.box_content).cols; }

TEST_F(Columns, EqualColumnsFromEitherEdgeWithRulesInTheGaps) {
  for (const direction d : {direction::ltr, direction::rtl}) {
    SCOPED_TRACE(d == direction::ltr ? "ltr" : "rtl");
    const page p;
    const multicol_style ms{.fill = css::box::column_fill::auto_, .dir = d};
    const auto r = flow(p.pi, {parent(ms.make(), tall_blocks(6, 100))});
    ASSERT_EQ(main_of(r).boxes.size(), 1u);
    const multicols& m = columns_of(main_of(r).boxes[0]);
    ASSERT_EQ(m.columns->size(), 2u);
    // 300 wide with a 12pt gap: columns of 144 at 0 and 156; the first
    // column stands at the starting edge.
    const double first = d == direction::ltr ? 0 : 156, second = d == direction::ltr ? 156 : 0;
    EXPECT_EQ((*m.columns)[0].column_x, first);
    EXPECT_EQ((*m.columns)[1].column_x, second);
    EXPECT_EQ((*m.columns)[0].column_w, 144);
    // Filled in turn: 500 in the first column, 100 in the second; both
    // reach down as far as the longest.
    EXPECT_EQ((*m.columns)[0].column_content->size(), 5u);
    EXPECT_EQ((*m.columns)[1].column_content->size(), 1u);
    EXPECT_EQ((*m.columns)[1].column_h, 500);
    ASSERT_EQ(m.rules->size(), 1u);
    EXPECT_EQ((*m.rules)[0].rulebox_pos.x, 150);
    EXPECT_EQ((*m.rules)[0].rulebox_pos.y, 500);
    EXPECT_EQ((*m.rules)[0].rulebox_length, 500);
    EXPECT_TRUE(main_of(r).remain.empty());
  }
}

// Balancing shortens the columns by 0.9 line heights while everything
// still fits; a zero line height steps by half a point and stops after the
// fragment's retry budget; content of at most one line is never retried.
TEST_F(Columns, BalancingShortensColumnsWhileTheContentFits) {
  struct row {
    double line_height;
    int blocks;
    double block_height;
    double expected;
    std::size_t columns;
  };
  for (const row& c : std::vector<row>{{10, 4, 100, 400 - 22 * 9.0, 2},
                                       {0, 4, 100, 400 - 99 * 0.5, 2},
                                       {10, 1, 8, 8, 1}}) {
    SCOPED_TRACE(c.line_height);
    const page p;
    const multicol_style ms{.line_height = c.line_height};
    const auto r = flow(p.pi, {parent(ms.make(), tall_blocks(c.blocks, c.block_height))});
    const pack::box& b = main_of(r).boxes.at(0);
    const multicols& m = columns_of(b);
    EXPECT_EQ(m.columns->size(), c.columns);
    EXPECT_NEAR(b.box_h, c.expected, 1e-9);
    EXPECT_NEAR((*m.columns)[0].column_h, c.expected, 1e-9);
    EXPECT_TRUE(main_of(r).remain.empty());
  }
}

// The most columns a block can ask for, balanced with half-point steps: the
// retry budget keeps the work to a hundred passes over a thousand columns.
TEST_F(Columns, AThousandNarrowColumnsBalanceWithinTheRetryBudget) {
  const page p;
  const multicol_style ms{.count = 1000, .gap = 0, .line_height = 0};
  const auto r = flow(p.pi, {parent(ms.make(), tall_blocks(20, 100))});
  const multicols& m = columns_of(main_of(r).boxes.at(0));
  // A width the column edges hold exactly, the same in every column.
  EXPECT_NEAR((*m.columns)[0].column_w, 0.3, 1e-12);
  for (const columnbox& c : *m.columns) ASSERT_EQ(c.column_w, (*m.columns)[0].column_w) << c.column_x;
  EXPECT_TRUE(main_of(r).remain.empty());
  // 2000pt over the first pass's four 500pt columns; a hundred retries
  // take 49.5pt off.
  EXPECT_NEAR(main_of(r).boxes[0].box_h, 450.5, 1e-9);
}

// Columns inside columns, four deep and two to a level, balanced with
// half-point steps. Every attempt of an outer block packs its inner blocks
// anew, each starting on a fresh column id, so the job's id counter counts
// the inner packings: at most 1 + 2 x 101 + 4 x 101 x 11 + 8 x 101 x 11 x 2
// = 22423 of them, where a budget of a hundred retries at every depth
// makes millions (minutes of work).
TEST_F(Columns, NestedColumnsShareOneBoundedRetryBudget) {
  const page p;
  const multicol_style ms{.gap = 0, .line_height = 0};
  prepack::block inner = parent(ms.make(), tall_blocks(4, 20));
  for (int depth = 0; depth < 3; ++depth) inner = parent(ms.make(), {inner, inner});
  const auto r = flow(p.pi, {inner});
  EXPECT_TRUE(main_of(r).remain.empty());
  EXPECT_LE(*p.ids, 22423);
  // Nothing is lost, and the outer block does not reach down the page.
  EXPECT_LT(main_of(r).boxes.at(0).box_h, 500);
}

// A column break after the innermost or a middle block of a nest twelve
// deep ends the nest's column, so the block after the nest starts the next
// one, whether the columns fill in turn or balance (every retry asks for
// the break again); without the break, filled in turn, both share the
// first column.
TEST_F(Columns, ABreakDeepInANestEndsItsColumn) {
  const auto plain = styled([](css::style::style&) {});
  const auto breaking = styled([](css::style::style& s) {
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_column_break_after = css::box::column_break::always; });
  });
  struct row {
    css::box::column_fill fill;
    int broken_at;  // the level from the innermost; none when negative
  };
  const int depth = 12;
  for (const row& c : {row{css::box::column_fill::auto_, -1}, row{css::box::column_fill::auto_, 0},
                       row{css::box::column_fill::auto_, 6}, row{css::box::column_fill::balance, 0},
                       row{css::box::column_fill::balance, 6}}) {
    SCOPED_TRACE(testing::Message() << "balance " << (c.fill == css::box::column_fill::balance) << " at "
                                    << c.broken_at);
    prepack::block nest = leaf(c.broken_at == 0 ? breaking : plain);
    for (int level = 1; level <= depth; ++level) nest = parent(level == c.broken_at ? breaking : plain, {tall(10), nest});
    const page p;
    const multicol_style ms{.fill = c.fill};
    const auto r = flow(p.pi, {parent(ms.make(), {nest, tall(50)})});
    const multicols& m = columns_of(main_of(r).boxes.at(0));
    const bool broken = c.broken_at >= 0;
    ASSERT_EQ(m.columns->size(), broken ? 2u : 1u);
    EXPECT_EQ((*m.columns)[0].column_content->size(), broken ? 1u : 2u);
    if (broken) {
      ASSERT_EQ((*m.columns)[1].column_content->size(), 1u);
      EXPECT_EQ((*m.columns)[1].column_content->front().box_h, 50);
    }
    EXPECT_TRUE(main_of(r).remain.empty());
  }
  // The same columns inside balanced ones: the retry that wins packs them
  // again, and asks again for the break it found in the first pass.
  prepack::block nest = leaf(breaking);
  for (int level = 1; level <= depth; ++level) nest = parent(plain, {tall(10), nest});
  const page p;
  const multicol_style inner{.fill = css::box::column_fill::auto_}, outer;
  const auto r =
      flow(p.pi, {parent(outer.make(), {tall(100), tall(100), parent(inner.make(), {nest, tall(50)})})});
  const multicols& o = columns_of(main_of(r).boxes.at(0));
  ASSERT_EQ(o.columns->size(), 2u);
  ASSERT_EQ((*o.columns)[1].column_content->size(), 2u);
  const multicols& m = columns_of((*o.columns)[1].column_content->back());
  ASSERT_EQ(m.columns->size(), 2u);
  EXPECT_EQ((*m.columns)[0].column_content->size(), 1u);
}

TEST_F(Columns, AUsedHeightFixesAutoFilledColumns) {
  const page p;
  const multicol_style ms{.fill = css::box::column_fill::auto_, .height = 300};
  const auto r = flow(p.pi, {parent(ms.make(), tall_blocks(4, 100)), tall(50)});
  const auto& m = main_of(r);
  ASSERT_EQ(m.boxes.size(), 2u);
  const multicols& cols = columns_of(m.boxes[0]);
  ASSERT_EQ(cols.columns->size(), 2u);
  // Three blocks in the first column, one in the second, both 300 tall;
  // the space below the columns goes back to the flow.
  EXPECT_EQ((*cols.columns)[0].column_content->size(), 3u);
  EXPECT_EQ((*cols.columns)[1].column_h, 300);
  EXPECT_EQ(m.boxes[0].box_h, 300);
  EXPECT_EQ(m.boxes[1].box_y, 200);
}

TEST_F(Columns, ContentLeftOverKeepsItsColumnIdOnTheNextPage) {
  const page p;
  const multicol_style ms{.fill = css::box::column_fill::auto_};
  const auto r = flow(p.pi, {parent(ms.make(), tall_blocks(12, 100))});
  const auto& m = main_of(r);
  ASSERT_EQ(m.remain.size(), 1u);
  const prepack::block rest = m.remain.to_vector().front();
  const auto& l = std::get<bc::blocks>(rest.block_content);
  ASSERT_TRUE(l.column_id.has_value());
  EXPECT_EQ(*l.column_id, 1);
  EXPECT_EQ(l.content.size(), 2u);
  // The columns' id is theirs alone: the flow after them is not in columns.
  EXPECT_FALSE(r.pi.general->column_id.has_value());

  // On the next page the continuation packs under the same id.
  const auto next = flow(p.pi, {rest});
  EXPECT_EQ(*p.ids, 1);
  EXPECT_EQ(columns_of(main_of(next).boxes.at(0)).columns->size(), 1u);
  EXPECT_TRUE(main_of(next).remain.empty());
}

TEST_F(Columns, NothingThatFitsLeavesEverythingAsItWas) {
  page p;
  p.pi.flags.max_page_area = false;
  const auto whole = styled([](css::style::style& s) {
    s.height = css::box::width_length{600};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_page_break_inside = css::box::page_break::avoid; });
  });
  const multicol_style ms;
  const auto r = flow(p.pi, {parent(ms.make(), {leaf(whole)})});
  EXPECT_TRUE(std::holds_alternative<blocks::blocks_res_alt::none>(r.res));
  EXPECT_EQ(r.pi, p.pi);
}

// Box preparation cuts a container at a spanning element into column
// groups around it; each group balances on its own and the spanner takes
// the full width between them.
TEST_F(Columns, ASpannerSitsFullWidthBetweenBalancedGroups) {
  const page p;
  const multicol_style ms;
  const auto container = styled([](css::style::style&) {});
  const auto r =
      flow(p.pi, {parent(container, {parent(ms.make(), tall_blocks(2, 100)), tall(50),
                                     parent(ms.make(), tall_blocks(2, 100))})});
  const pack::box& outer = main_of(r).boxes.at(0);
  const auto& kids = *std::get<box_content_alt::boxes>(outer.box_content).children;
  ASSERT_EQ(kids.size(), 3u);
  // 200 of content in two columns: 200 - 11 x 9 = 101 is the last height
  // that holds it.
  EXPECT_NEAR(kids[0].box_h, 101, 1e-9);
  EXPECT_NEAR(kids[1].box_y, 500 - 101, 1e-9);
  EXPECT_EQ(kids[1].box_w, 300);
  EXPECT_NEAR(kids[2].box_y, 500 - 151, 1e-9);
  EXPECT_NEAR(kids[2].box_h, 101, 1e-9);
}

}  // namespace
}  // namespace zelvar::pack::columns
