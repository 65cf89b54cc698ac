/*
 * Checks that pad_table turns rows of uneven shape into a rectangular grid with one entry per
 * column in each row. Grids are compared as text, which shows spans, placeholders and filled holes
 * at a glance. Further tests cover the order and separation of row groups, the sharing of the
 * filler cell, and the clean-up of cells on the way: paddings become lengths, and corners are
 * squared when borders collapse.
 */
#include "pack/table/pad_table.h"

#include <gtest/gtest.h>

#include "table_fixture.h"
#include "support/raised.h"

namespace zelvar::pack::pad_table {
namespace {

using namespace test;
// The packed tree's struct `box` and the style's namespace both answer to
// `box` here; the style's is the one these tests mean.
namespace box = css::box;

std::vector<prepack::row> all_rows(const padded_table& t) {
  std::vector<prepack::row> rows;
  for (const auto& g : t.groups) rows.insert(rows.end(), g.rowgroup_content->begin(), g.rowgroup_content->end());
  return rows;
}

TEST(PadTable, GridShapes) {
  struct grid_case {
    const char* what;
    // Zero means that no columns are declared and the cells alone decide the count. Declared
    // columns are a lower bound that is kept even if no cell starts in them.
    std::int64_t declared;
    std::vector<std::vector<prepack::cell>> rows;
    const char* grid;
    std::int64_t columns;
  };
  // In the grid text "A*3" is a cell three columns wide, "/2" a span of two rows counted from that
  // row, "c" the placeholder after a wide cell, "r" one below a row span, "_" a filled hole and
  // "|" the end of a row. For a lone cell of width 3, no cell starts in columns 1 and 2, so both
  // go and the span shrinks to 1; with three columns declared they stay.
  const grid_case cases[] = {
      {"a row span leaves a placeholder below", 0, {{tcell('A', 1, 2), tcell('B')}, {tcell('C')}}, "A/2 B | r/1 C", 2},
      {"row span 0 runs to the end of the group", 0, {{tcell('A', 1, 0)}, {tcell('B')}, {tcell('C')}},
       "A/3 _ | r/2 B | r/1 C", 2},
      {"a row span longer than the group is cut", 0, {{tcell('A', 1, 5)}, {tcell('B')}, {tcell('C')}},
       "A/3 _ | r/2 B | r/1 C", 2},
      {"a wide cell over narrow ones", 0, {{tcell('A', 3)}, {tcell('B'), tcell('C'), tcell('D')}},
       "A*3 c c | B C D", 3},
      {"a lone wide cell shrinks to one column", 0, {{tcell('A', 3)}}, "A", 1},
      {"declared columns keep a lone wide cell", 3, {{tcell('A', 3)}}, "A*3 c c", 3},
      {"declared columns add empty ones", 3, {{tcell('A')}}, "A _ _", 3},
      {"a short row is filled", 0, {{tcell('A')}, {tcell('B'), tcell('C')}}, "A _ | B C", 2},
      {"colspan 0 counts as 1", 0, {{tcell('A', 0), tcell('B')}}, "A B", 2},
      // Q's span arrives at column 1, inside X: X keeps column 0 and the
      // placeholder follows it, Y moves right.
      {"a span arriving inside a wide cell cuts it", 0,
       {{tcell('P'), tcell('Q', 1, 2)}, {tcell('X', 3), tcell('Y')}}, "P Q/2 _ | X r/1 Y", 3},
      // Every row sits inside a column span at column 1: that column goes.
      {"a column inside spans in every row is dropped", 0,
       {{tcell('A', 2, 2), tcell('B')}, {tcell('C')}}, "A/2 B | r/1 C", 2},
      {"declared columns keep a wide span carried down", 3,
       {{tcell('A', 2, 2), tcell('B')}, {tcell('C')}}, "A*2/2 c B | r*2/1 c C", 3},
      {"spans passing through two rows", 0,
       {{tcell('A', 1, 3), tcell('B', 1, 2)}, {tcell('C')}, {tcell('D'), tcell('E')}},
       "A/3 B/2 _ | r/2 r/1 C | r/1 D E", 3},
  };
  for (const auto& c : cases) {
    std::vector<prepack::row> rows;
    for (const auto& r : c.rows) rows.push_back(trow(r));
    const auto t = pad_table(c.declared, *css::style::initial_style(), body_only(rows), 0);
    EXPECT_EQ(grid_text(all_rows(t)), c.grid) << c.what;
    EXPECT_EQ(t.columns, c.columns) << c.what;
    for (const auto& r : all_rows(t)) {
      std::int64_t w = 0;
      // A wide cell already counts for its full width, so the placeholders after it add 0. For
      // "r*2/1 c C" the sum is 2 + 0 + 1 = 3, the number of columns.
      for (const auto& s : *r.row_content) w += std::holds_alternative<prepack::cell_alt::colspan>(s) ? 0 : cells::slot_width(s);
      EXPECT_EQ(std::int64_t(r.row_content->size()), t.columns) << c.what;
      EXPECT_EQ(w, t.columns) << c.what << ": slot widths cover the row";
    }
  }
}

TEST(PadTable, SpansStayInTheirGroupAndGroupsKeepTheirOrder) {
  prepack::table t;
  // H asks for three rows in a group of one and is cut there, so it must not reach into the body.
  // The column count of 2 comes from the first body group and holds for the whole table, which is
  // why H, D and F each get a filled hole.
  t.header = tgroup({trow({tcell('H', 1, 3)})});
  t.footer = tgroup({trow({tcell('F')})});
  t.body = std::vector<prepack::rowgroup>{tgroup({trow({tcell('A', 1, 2), tcell('B')}), trow({tcell('C')})}),
                                          tgroup({trow({tcell('D')})})};
  const auto p = pad_table(0, *css::style::initial_style(), t, 0);
  // The header comes first and the footer last, whatever order the fields were set in. The
  // assertion stops the test before groups[3] could be read out of range.
  ASSERT_EQ(p.groups.size(), 4u);
  EXPECT_EQ(grid_text(*p.groups[0].rowgroup_content), "H _");
  EXPECT_EQ(grid_text(*p.groups[1].rowgroup_content), "A/2 B | r/1 C");
  EXPECT_EQ(grid_text(*p.groups[2].rowgroup_content), "D _");
  EXPECT_EQ(grid_text(*p.groups[3].rowgroup_content), "F _");
}

TEST(PadTable, HolesShareOneAnonymousCell) {
  const auto p = pad_table(4, *css::style::initial_style(), body_only({trow({tcell('A')}), trow({})}), 0);
  const auto rows = all_rows(p);
  const auto& hole = std::get<prepack::cell_alt::cell>(cells::anonymous_table_cell()).value;
  // Holes must be the very same record as the anonymous cell, not copies equal to it. Columns 1 to
  // 3 are the holes beside A.
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_TRUE(std::get<prepack::cell_alt::cell>((*rows[0].row_content)[i]).value.same(hole));
  EXPECT_TRUE(std::holds_alternative<prepack::element_origin_alt::table_anonymous>(cell0_of(cells::anonymous_table_cell()).cell_element_origin));
}

TEST(PadTable, CellsAreNormalised) {
  const auto padded = styled([](css::style::style& s) {
    // Percentages are resolved against the last argument of pad_table: 10% of 200 gives the 20
    // expected below.
    s.padding_left = box::padding_percent{10};
    s.padding_top = box::padding_length{3};
  });
  box::borders round = all_sides(bd(2));
  round.borders_border_top_left_radius = box::radius{box::radius_length{4}, box::radius_length{4}};
  const auto rounded = with_borders(round, padded);
  // The second row has two cells so that A's span survives; with A alone the table would shrink to
  // one column and there would be no placeholder to look at.
  auto table = body_only({trow({tcell('A', 2, 1, rounded)}), trow({tcell('B'), tcell('C')})});

  const auto separate = all_rows(pad_table(0, *css::style::initial_style(), table, 200));
  const auto& a = cell0_of((*separate[0].row_content)[0]);
  EXPECT_EQ(a.cell_paddings.padding_left0, 20);
  EXPECT_EQ(a.cell_paddings.padding_top0, 3);
  EXPECT_EQ(a.cell_borders->borders_border_top_left_radius, round.borders_border_top_left_radius);
  // The placeholder carries borders of its own; with separate borders its left side is the solid
  // one from the cell.
  const auto& cs = std::get<prepack::cell_alt::colspan>((*separate[0].row_content)[1]);
  EXPECT_EQ(cs.borders->borders_border_left_style, box::line_style::solid);

  const auto collapse = all_rows(pad_table(0, *collapsing(), table, 200));
  EXPECT_EQ(cell0_of((*collapse[0].row_content)[0]).cell_borders->borders_border_top_left_radius, box::radius{});
  // Under collapsing borders the inner edge of a span is hidden, a style that suppresses the
  // shared edge, so no line can appear inside the wide cell.
  EXPECT_EQ(std::get<prepack::cell_alt::colspan>((*collapse[0].row_content)[1]).borders->borders_border_left_style,
            box::line_style::hidden);
}

TEST(PadTable, CollapsedCellsGetSquareCornersAndSquareOnesKeepTheirBorders) {
  // The borders record of a table's only cell once padded for collapsing.
  const auto padded_borders = [](const prepack::table& t) {
    const std::vector<prepack::row> rows = all_rows(pad_table(0, *collapsing(), t, 200));
    return cell0_of((*rows[0].row_content)[0]).cell_borders;
  };
  using corner = box::radius box::borders::*;
  const box::radius round{box::radius_length{4}, box::radius_length{3}};
  // One corner at a time is rounded, so a check that overlooked any of the four would leave that
  // corner round and fail.
  for (const corner c : {&box::borders::borders_border_top_left_radius, &box::borders::borders_border_top_right_radius,
                         &box::borders::borders_border_bottom_right_radius,
                         &box::borders::borders_border_bottom_left_radius}) {
    box::borders b = all_sides(bd(2));
    b.*c = round;
    box::borders square = b;
    // The expected record is the cell's own with that corner reset; widths, styles and colours
    // must come through unchanged.
    square.*c = box::radius{};
    EXPECT_EQ(*padded_borders(body_only({trow({tcell('A', 1, 1, with_borders(b))})})), square);
  }
  // A square cell keeps its own record.
  const prepack::row square_row = trow({tcell('A', 1, 1, with_borders(all_sides(bd(2))))});
  const auto& before = cell0_of((*square_row.row_content)[0]).cell_borders;
  // Addresses are compared, not contents: a cell with nothing to square must keep pointing to its
  // record instead of getting an equal copy.
  EXPECT_EQ(&*padded_borders(body_only({square_row})), &*before);
}

TEST(PadTable, PlaceholdersInTheInputAreRefused) {
  // Placeholders are the output of pad_table, so a row that already holds one has been padded
  // before or built wrongly, and it is refused with an error.
  auto t = body_only({trow({prepack::cell_alt::colspan{}})});
  EXPECT_EQ(test_support::raised_by([&] { pad_table(0, *css::style::initial_style(), t, 0); }),
            "update_cellspan_border_padding: unexpected cell type.");
}

}  // namespace
}  // namespace zelvar::pack::pad_table
