/*
 * Checks the table computation as a whole and some of its steps called on their own. The steps
 * cover mirroring rows for right to left tables and passing background colours from column groups,
 * columns and rows down to cells. Runs of compute_table then cover added columns, the outer
 * borders of a collapsed table, the sharing of a fixed height among rows, and the choice between
 * fixed and automatic layout.
 */
#include "pack/table/compute_table_minmax.h"

#include <gtest/gtest.h>

#include "prepack/used_style.h"
#include "table_fixture.h"

namespace zelvar::pack::compute_table_minmax {
namespace {

using namespace test;
// The packed tree's struct `box` and the style's namespace both answer to
// `box` here; the style's is the one these tests mean.
namespace box = css::box;

// A minimum and maximum of zero for each cell keeps content out of the result, for tests that look
// at something other than content widths.
const auto_table_layout::cell_measure nothing = [](const prepack::cell0&, double) {
  return std::pair<double, double>{0, 0};
};

css::style::style_ptr tall(box::width h, const css::style::style_ptr& from = css::style::initial_style()) {
  return styled([&](css::style::style& s) { s.height = h; }, from);
}

css::style::style_ptr coloured(const css::color::color& c) {
  return styled([&](css::style::style& s) {
    // The background record is shared and const, so it is copied, changed and put back as a new
    // one; other styles that point to the old record keep their colour.
    auto b = std::make_shared<box::background>(*s.background);
    b->background_color = c;
    s.background = std::shared_ptr<const box::background>(std::move(b));
  });
}

TEST(ComputeTable, MissingColumnsAreAdded) {
  prepack::table t = body_only({trow({tcell('A'), tcell('B'), tcell('C')})});
  prepack::colgroup g;
  g.colgroup_style = css::style::initial_style();
  // Two columns are declared for a row of three cells, so the third column has to be made up from
  // the row.
  g.cols.assign(2, prepack::col{css::style::initial_style(), {}, {}});
  t.colgroups = {g};
  const auto out = compute_table(std::nullopt, css::style::initial_style(), {}, t, 300, 300, 300, nothing);
  EXPECT_EQ(out.column_widths.size(), 3u);
  EXPECT_EQ(out.computed_body->size(), 1u);
}

TEST(ComputeTable, RightToLeftMovesSpansWhole) {
  auto rows = reverse_rows_for_rtl(
      {trow({tcell('A', 2), prepack::cell{prepack::cell_alt::colspan{}}, tcell('B')})});
  // The placeholder still follows the cell it belongs to. Reversing entry by entry would give "B c
  // A*2", with a placeholder ahead of its cell.
  EXPECT_EQ(grid_text(rows), "B A*2 c");
}

TEST(ComputeTable, BackgroundsReachCellsByPrecedence) {
  const auto yellow = rgb(1, 1, 0), red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  prepack::colgroup g;
  g.colgroup_style = coloured(yellow);
  g.cols = {prepack::col{css::style::initial_style(), {}, css::color::color{css::color::computed::transparent{}}}};
  // The column's own colour is transparent, so it takes the group's yellow, and this result is
  // what the rows below inherit from.
  const auto cols = inherit_colgroup_background(g).cols;
  EXPECT_EQ(cols[0].col_bg_color, yellow);

  prepack::cell own = tcell('C');
  {
    // A copy of the cell's record is edited and wrapped as a new cell.
    prepack::cell0 v = cell0_of(own);
    v.cell_background_color = blue;
    own = prepack::cell_alt::cell{v};
  }
  // Each row adds one more source of colour: the first has the column's alone, the second a red
  // row as well, the third also a blue cell.
  const auto group = inherit_row_backgrounds(
      cols, tgroup({trow({tcell('A')}), trow({tcell('B')}, coloured(red)), trow({own}, coloured(red))}));
  const auto& rows = *group.rowgroup_content;
  EXPECT_EQ(cell0_of((*rows[0].row_content)[0]).cell_background_color, yellow) << "the column's";
  EXPECT_EQ(cell0_of((*rows[1].row_content)[0]).cell_background_color, red) << "the row's beats the column's";
  EXPECT_EQ(cell0_of((*rows[2].row_content)[0]).cell_background_color, blue) << "the cell's own";
}

TEST(ComputeTable, BackgroundsGivenTheShortWayAndInFull) {
  // A group with no colour to give is handed back as it is; whatever the
  // colours, the result is the one the full rebuild gives.
  const auto red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  const css::color::color clear{css::color::computed::transparent{}};
  prepack::cell own = tcell('C');
  {
    prepack::cell0 v = cell0_of(own);
    v.cell_background_color = blue;
    own = prepack::cell_alt::cell{v};
  }
  const auto plain = css::style::initial_style();
  struct colour_case {
    const char* what;
    css::color::color column;
    css::style::style_ptr group, row;
    bool kept;
  };
  const colour_case cases[] = {
      {"nothing coloured", clear, plain, plain, true},
      {"a column", red, plain, plain, false},
      {"the group", clear, coloured(red), plain, false},
      {"a row", clear, plain, coloured(red), false},
  };
  for (const auto& c : cases) {
    // The coloured column is the second one, where the first row holds the blue cell and the
    // second row holds D. D is thus the cell that takes the column's red, while the blue one must
    // resist it.
    const std::vector<prepack::col> cols{prepack::col{plain, {}, clear}, prepack::col{plain, {}, c.column}};
    const prepack::rowgroup group =
        tgroup({trow({tcell('A'), own}), trow({tcell('B'), tcell('D')}, c.row)}, c.group);
    const prepack::rowgroup short_way = inherit_row_backgrounds(cols, group);
    const prepack::rowgroup full = inherit_row_backgrounds_in_full(cols, group);
    EXPECT_EQ(short_way, full) << c.what;
    // Equality alone could not show the shortcut, so same() asks whether the row storage itself
    // was handed back. In the first case it is, although one cell has a colour of its own: that
    // cell needs nothing from outside.
    EXPECT_EQ(short_way.rowgroup_content.same(group.rowgroup_content), c.kept) << c.what;
    EXPECT_EQ(cell0_of((*(*short_way.rowgroup_content)[0].row_content)[1]).cell_background_color, blue)
        << c.what << ": the cell's own stays";
  }
}

TEST(ComputeTable, CollapsedTableKeepsHalfTheOuterBorders) {
  std::vector<prepack::cell> first;
  // The widest top border counts: 6 / 2 = 3. The first cell would give 1, and the average or the
  // last cell 2, so the check below tells these apart. The left side is 1 wide and gives 0.5.
  for (double w : {2.0, 6.0, 4.0}) {
    box::borders b = all_sides(bd(1));
    b.borders_border_top_width.value = w;
    first.push_back(tcell('A', 1, 1, with_borders(b)));
  }
  const auto out = compute_table(std::nullopt, collapsing(), {}, body_only({trow(first)}), 300, 300, 300, nothing);
  const auto& b = out.table_used_style.ptr()->used_borders;
  EXPECT_EQ(b.borders_border_top_width.value, 3);
  EXPECT_EQ(b.borders_border_left_width.value, 0.5);
  // The table's share takes up room but is not painted.
  EXPECT_TRUE(css::color::is_transparent(b.borders_border_top_color));
  EXPECT_EQ(out.table_used_cellspacing, (box::cellspacing{0, 0}));
}

TEST(ComputeTable, TableHeightIsSharedAmongRows) {
  const auto spaced = [](double vs, box::width h) {
    return styled(
        [&](css::style::style& s) {
          s.height = h;
          // The property group is shared like the background above, so it is copied before its
          // spacing is changed.
          auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
          g->mi_border_spacing = box::cellspacing{0, vs};
          s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
        });
  };
  const auto row_heights = [&](const css::style::style_ptr& table, std::vector<box::width> heights) {
    std::vector<prepack::row> rows;
    for (const auto& h : heights) rows.push_back(trow({tcell('A')}, tall(h)));
    const auto out = compute_table(300, table, {}, body_only(rows), 300, 300, 300, nothing);
    std::vector<double> got;
    // std::get throws if a row's height is still auto, so the test also requires that every
    // computed row has a definite length.
    for (const auto& r : *out.computed_body) got.push_back(std::get<box::width_length>(r.row_style->height).value);
    return got;
  };
  const box::width a = box::width_auto{};
  // Three rows have two gaps of 10 between them, which leaves 280 of 300. Shared evenly that is
  // 280 / 3 each; with one row set to 100, the two auto rows split the other 180 into 90 and 90.
  // Two rows of 100 without spacing grow to 150 each to fill the table.
  EXPECT_EQ(row_heights(spaced(10, box::width_length{300}), {a, a, a}),
            (std::vector<double>{280.0 / 3, 280.0 / 3, 280.0 / 3}));
  EXPECT_EQ(row_heights(spaced(10, box::width_length{300}), {a, box::width_length{100}, a}),
            (std::vector<double>{90, 100, 90}));
  EXPECT_EQ(row_heights(spaced(0, box::width_length{300}), {box::width_length{100}, box::width_length{100}}),
            (std::vector<double>{150, 150}));
}

TEST(ComputeTable, FixedLayoutWithoutWidthIsAutomatic) {
  const auto fixed = styled([](css::style::style& s) {
    auto g = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
    g->mu_table_layout = box::table_layout::fixed;
    s.misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(g));
  });
  const auto measure = [](const prepack::cell0& c, double) {
    return *c.cell_content.second == 'A' ? std::pair<double, double>{10, 40} : std::pair<double, double>{10, 20};
  };
  // Neither the style nor the first argument gives a width, so the fixed setting has no effect and
  // the cells are measured. An even split of 300 would be 150 each.
  const auto out = compute_table(std::nullopt, fixed, {}, body_only({trow({tcell('A'), tcell('B')})}), 300, 300,
                                 300, measure);
  EXPECT_EQ(out.column_widths, (std::vector<geom::real>{40, 20})) << "maximums, not an even split";
  EXPECT_EQ(out.column_min_widths, (std::vector<geom::real>{10, 10}));
}

}  // namespace
}  // namespace zelvar::pack::compute_table_minmax
