// Tables as block layout meets them in a document: a prepared wrapper goes
// through the width rules (which compute the table for the room given) and
// is packed in a flow of blocks, page after page.
#include <gtest/gtest.h>

#include <string>

#include "pack/block/blocks.h"
#include "pack/block/stages.h"
#include "pack/table/table_stages.h"
#include "pack/stage_fixture.h"
#include "support/raised.h"
#include "table_fixture.h"

namespace zelvar::pack::table {
namespace {

namespace bc = prepack::bcontent_alt;
namespace box = css::box;
using areas::area;
using test::styled;

using page = test::stage_page;

// A block of fixed size: cell content whose widths the measure knows.
prepack::block leaf(double w, double h) {
  return prepack::block{bc::blocks{}, styled([&](css::style::style& s) {
                          s.width = box::width_length{w};
                          s.height = box::width_length{h};
                        })};
}

prepack::cell cell_of(char tag, double w, double h, css::style::style_ptr style = css::style::initial_style()) {
  prepack::cell c = test::tcell(tag, 1, 1, std::move(style));
  prepack::cell0 v = test::cell0_of(c);
  v.cell_content.first = std::vector{leaf(w, h)};
  return prepack::cell_alt::cell{std::move(v)};
}

css::style::style_ptr spaced(double h, double v) {
  return styled([&](css::style::style& s) {
    auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
    g->mi_border_spacing = box::cellspacing{h, v};
    s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
  });
}

prepack::block wrapper(prepack::table t, css::style::style_ptr table_style, css::style::style_ptr wrapper_style) {
  prepack::table_anony_box w;
  w.table = std::move(t);
  w.table_style = std::move(table_style);
  return prepack::block{bc::table_anony_box{w}, std::move(wrapper_style),
                        prepack::element_origin_alt::table_anonymous_wrapper{}};
}

block::packed<blocks::blocks_res> flow(const page& p, const blocks::remain_list& list,
                                       const area& room = area{800, 0, 0, 400}) {
  return blocks::pack_blocks(used_style::zero_used_style(), box::direction::ltr, false, std::nullopt, std::nullopt,
                             list, p.pi, margin_collapsing::margin_eater{}, margin_collapsing::margin_eater{},
                             areas::from_area(room));
}

const blocks::blocks_res_alt::packed_main& main_of(const block::packed<blocks::blocks_res>& r) {
  return std::get<blocks::blocks_res_alt::packed_main>(r.res);
}

// The table box inside a packed wrapper box.
const pack::box& table_box(const pack::box& w) {
  return std::get<box_content_alt::table_anony_box>(w.box_content).children->at(0);
}
const tablebox& grid_of(const pack::box& t) { return *std::get<box_content_alt::table>(t.box_content).grid; }
const std::vector<tablecellbox>& cells_of(const rowbox& r) {
  return *std::get<box_content_alt::table_row>(r.row_content.box_content).cells;
}

TEST(TableInFlow, WidthsComeFromTheCellsAndTheRoom) {
  const test::with_table_stages installed;
  const page p;
  // Two columns whose cells want 50 and 80 points, 2 points of spacing,
  // the wrapper 10 points in from the left: the table takes its content's
  // width, 50 + 80 + 3 x 2 = 136, and its cells sit after the spacing.
  const prepack::table t =
      test::body_only({test::trow({cell_of('A', 50, 20), cell_of('B', 80, 20)}),
                       test::trow({cell_of('C', 30, 10), cell_of('D', 10, 30)})});
  const auto margin = styled([](css::style::style& s) { s.margin_left = box::margin_length{10}; });
  const auto out = flow(p, blocks::remain_list{{}, prepack::blocks(std::vector{wrapper(t, spaced(2, 2), margin)}), 0});
  const auto& m = main_of(out);
  ASSERT_EQ(m.boxes.size(), 1u);
  const pack::box& w = m.boxes[0];
  EXPECT_EQ(w.box_x, 10);
  EXPECT_EQ(w.box_w, 136);
  EXPECT_EQ(w.box_h, 2 + 20 + 2 + 30 + 2);
  const tablebox& g = grid_of(table_box(w));
  ASSERT_EQ(g.tbody->size(), 2u);
  const auto& first = cells_of(g.tbody->at(0));
  const auto& second = cells_of(g.tbody->at(1));
  EXPECT_EQ(first.at(0).tablecell_content.box_x, 12);
  EXPECT_EQ(first.at(0).tablecell_content.box_w, 50);
  EXPECT_EQ(first.at(1).tablecell_content.box_x, 64);
  EXPECT_EQ(first.at(1).tablecell_content.box_w, 80);
  EXPECT_EQ(second.at(1).tablecell_content.box_y, 800 - 2 - 20 - 2);
  EXPECT_EQ(second.at(1).tablecell_content.box_h, 30);
  EXPECT_TRUE(m.remain.empty());
}

TEST(TableInFlow, SpecifiedWidthAndPercentageColumns) {
  const test::with_table_stages installed;
  const page p;
  // A 300-point table without spacing: a 25% column and an auto column
  // that wants 40 share 300 as 75 and 225 (the auto column takes the rest).
  const auto quarter = styled([](css::style::style& s) { s.width = box::width_percent{25}; });
  const prepack::table t = test::body_only({test::trow({cell_of('A', 10, 10, quarter), cell_of('B', 40, 10)})});
  const auto wide = styled([](css::style::style& s) { s.width = box::width_length{300}; });
  const auto out = flow(p, blocks::remain_list{{}, prepack::blocks(std::vector{wrapper(t, wide, css::style::initial_style())}), 0});
  const pack::box& w = main_of(out).boxes.at(0);
  EXPECT_EQ(w.box_w, 300);
  const auto& cells = cells_of(grid_of(table_box(w)).tbody->at(0));
  EXPECT_EQ(cells.at(0).tablecell_content.box_w, 75);
  EXPECT_EQ(cells.at(1).tablecell_content.box_x, 75);
  EXPECT_EQ(cells.at(1).tablecell_content.box_w, 225);
}

TEST(TableInFlow, ContinuesOnTheNextPageUnderItsHeader) {
  const test::with_table_stages installed;
  const page p;
  // 50 rows of 30 points under a 20-point header: 26 body rows fill the
  // first 800 points (20 + 26 x 30 = 800), the rest follow the header
  // again on the next page, and no row is lost or doubled.
  prepack::table t;
  t.header = test::tgroup({test::trow({cell_of('H', 50, 20)})});
  std::vector<prepack::row> rows;
  for (int i = 0; i < 50; ++i) rows.push_back(test::trow({cell_of('A', 50, 30)}));
  t.body = std::vector{test::tgroup(std::move(rows))};
  const auto one = flow(p, blocks::remain_list{{}, prepack::blocks(std::vector{wrapper(t, css::style::initial_style(), css::style::initial_style())}), 0});
  const auto& m1 = main_of(one);
  const tablebox& g1 = grid_of(table_box(m1.boxes.at(0)));
  EXPECT_EQ(g1.thead->size(), 1u);
  EXPECT_EQ(g1.tbody->size(), 26u);
  ASSERT_FALSE(m1.remain.empty());
  const auto two = flow(p, m1.remain);
  const auto& m2 = main_of(two);
  const tablebox& g2 = grid_of(table_box(m2.boxes.at(0)));
  EXPECT_EQ(g2.thead->size(), 1u);
  EXPECT_EQ(g2.tbody->size(), 24u);
  EXPECT_EQ(g2.thead->at(0).row_content.box_y, 800);
  EXPECT_TRUE(m2.remain.empty());
}

// Pages of alternating margins: a table that starts in 400 points goes on
// in less. Columns wanting 50 and 80 points, 2 points of spacing between
// them, 50 rows of 40 points: 20 rows a page, over three pages.
TEST(TableInFlow, ContinuedInLessRoomTheTableNarrowsToIt) {
  const test::with_table_stages installed;
  const page p;
  std::vector<prepack::row> rows;
  for (int i = 0; i < 50; ++i) rows.push_back(test::trow({cell_of('A', 50, 40), cell_of('B', 80, 40)}));
  prepack::table t;
  t.body = std::vector{test::tgroup(std::move(rows))};
  const auto sized = [](box::width w) {
    return styled([w](css::style::style& s) { s.width = w; }, spaced(2, 0));
  };
  struct narrow_case {
    const char* name;
    box::width width;
    double left;       // the second page's room runs from here to 400
    double expected;   // the table's width there
  };
  for (const narrow_case& c : {
           // Its columns share what the room leaves, 300 - 3 x 2, in the
           // proportion they had (50 to 80).
           narrow_case{"full width", box::width_percent{100}, 100, 300},
           // No column goes below what its content needs: 50 + 80 + 3 x 2.
           narrow_case{"room below the minimums", box::width_percent{100}, 280, 136},
           // A width in points is the author's: it overflows as it did.
           narrow_case{"width in points", box::width_length{350}, 100, 350},
       }) {
    SCOPED_TRACE(c.name);
    const auto one = flow(p, blocks::remain_list{{}, prepack::blocks(std::vector{wrapper(t, sized(c.width), css::style::initial_style())}), 0});
    const auto& m1 = main_of(one);
    ASSERT_FALSE(m1.remain.empty());
    const auto two = flow(p, m1.remain, area{800, 0, c.left, 400});
    const auto& m2 = main_of(two);
    const pack::box& w = m2.boxes.at(0);
    EXPECT_EQ(w.box_x, c.left);
    EXPECT_NEAR(w.box_w, c.expected, 1e-9);
    const tablebox& g = grid_of(table_box(w));
    ASSERT_EQ(g.tbody->size(), 20u);
    for (const rowbox& r : *g.tbody) {
      const auto& cells = cells_of(r);
      const pack::box& a = cells.at(0).tablecell_content;
      const pack::box& b = cells.at(1).tablecell_content;
      EXPECT_EQ(a.box_x, c.left + 2);
      EXPECT_NEAR(b.box_x, a.box_x + a.box_w + 2, 1e-9);
      EXPECT_NEAR(b.box_x + b.box_w + 2, c.left + c.expected, 1e-9);
      if (c.expected == 300) {
        EXPECT_NEAR(a.box_w / b.box_w, 50.0 / 80.0, 1e-9);
      }
    }
    // Back in the wider room the table keeps the widths it went on with.
    ASSERT_FALSE(m2.remain.empty());
    const auto three = flow(p, m2.remain);
    const auto& m3 = main_of(three);
    EXPECT_NEAR(m3.boxes.at(0).box_w, c.expected, 1e-9);
    EXPECT_TRUE(m3.remain.empty());
    // Every row once.
    EXPECT_EQ(grid_of(table_box(m1.boxes.at(0))).tbody->size() + g.tbody->size() +
                  grid_of(table_box(m3.boxes.at(0))).tbody->size(),
              50u);
  }
}

TEST(TableInFlow, MinMaxWidths) {
  const page p;
  // Columns of 50 and 80 with 2 points of spacing: 136 both ways, unless
  // the table's own width (when not ignored) is larger.
  const prepack::table t = test::body_only({test::trow({cell_of('A', 50, 20), cell_of('B', 80, 20)})});
  const auto sized = [](double w) {
    return styled([w](css::style::style& s) { s.width = box::width_length{w}; }, spaced(2, 2));
  };
  struct measure_case {
    css::style::style_ptr table_style;
    bool ignore_width;
    double expected;
  };
  for (const measure_case& c : {measure_case{spaced(2, 2), false, 136}, measure_case{sized(200), false, 200},
                                measure_case{sized(200), true, 136}, measure_case{sized(100), false, 136}}) {
    const stages::table_widths w =
        table_stages::table_wrapper_min_max(p.pi, c.ignore_width, wrapper(t, c.table_style, css::style::initial_style()), 400, 400);
    EXPECT_EQ(w.min, c.expected);
    EXPECT_EQ(w.max, c.expected);
    EXPECT_EQ(w.edges, 0);
  }
}

css::style::style_ptr upright(css::style::style_ptr s = css::style::initial_style()) {
  return styled(
      [](css::style::style& v) {
        auto g = std::make_shared<css::style::misc_inh_props>(*v.misc_inh_props);
        g->mi_writing_mode = box::writing_mode::vertical;
        v.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
      },
      s);
}

// A table in vertical writing mode on a horizontal page is laid out in its
// own frame and turned: its cells' blocks are turned with it, so cells of
// 50 x 20 and 80 x 20 points stand 20 wide and 50 and 80 high there. The
// table is then 20 + 20 + 3 x 2 = 46 wide and 2 + 80 + 2 = 84 high, which
// on the page is 84 across and 46 down, whole and marked to be turned.
TEST(TableInFlow, AVerticalTableOnAHorizontalPageIsTurnedWhole) {
  const test::with_table_stages installed;
  const page p;
  const auto cell = [](char tag, double w, double h) {
    prepack::cell c = test::tcell(tag, 1, 1, upright());
    prepack::cell0 v = test::cell0_of(c);
    prepack::block b = leaf(w, h);
    b.block_style = upright(b.block_style.ptr());
    v.cell_content.first = std::vector{b};
    return prepack::cell(prepack::cell_alt::cell{std::move(v)});
  };
  const prepack::table t = test::body_only({test::trow({cell('A', 50, 20), cell('B', 80, 20)})});
  const auto out =
      flow(p, blocks::remain_list{{}, prepack::blocks(std::vector{wrapper(t, upright(spaced(2, 2)), upright())}), 0});
  const auto& m = main_of(out);
  ASSERT_EQ(m.boxes.size(), 1u);
  const pack::box& w = m.boxes[0];
  EXPECT_TRUE(w.rotate_content);
  EXPECT_EQ(w.box_x, 0);
  EXPECT_EQ(w.box_y, 800);
  EXPECT_EQ(w.box_w, 84);
  EXPECT_EQ(w.box_h, 46);
  EXPECT_TRUE(m.remain.empty());
  // Laid out in its own frame, the table is 46 wide and its second cell
  // starts after the first and the spacing.
  const pack::box& table = table_box(w);
  EXPECT_EQ(table.box_w, 46);
  const auto& cells = cells_of(grid_of(table).tbody->at(0));
  EXPECT_EQ(cells.at(1).tablecell_content.box_w, 20);
  EXPECT_EQ(cells.at(1).tablecell_content.box_x - cells.at(0).tablecell_content.box_x, 22);
}

TEST(TableInFlow, WithoutTheTableStageTheDocumentStopsByName) {
  const page p;
  stages::registry r = stages::stages();
  r.prepare_table = nullptr;
  const stages::registry before = stages::set_stages(r);
  const prepack::table t = test::body_only({test::trow({cell_of('A', 50, 20)})});
  const std::string raised = test_support::raised_by([&] {
    flow(p, blocks::remain_list{{}, prepack::blocks(std::vector{wrapper(t, css::style::initial_style(), css::style::initial_style())}), 0});
  });
  EXPECT_NE(raised.find("preparing tables for their width (table layout) is not built yet"), std::string::npos);
  stages::set_stages(before);
}

}  // namespace
}  // namespace zelvar::pack::table
