/*
 * Checks fixed table layout, where column widths come from the declared columns and one row of
 * cells, and no content is measured. Each case gives a table width, the columns and that row, and
 * lists the widths expected back.
 */
#include "pack/table/fixed_table_layout.h"

#include <gtest/gtest.h>

#include "table_fixture.h"
#include "support/raised.h"

namespace zelvar::pack::fixed_table_layout {
namespace {

using namespace test;
// The packed tree's struct `box` and the style's namespace both answer to
// `box` here; the style's is the one these tests mean.
namespace box = css::box;

css::style::style_ptr wide(box::width w, const css::style::style_ptr& from = css::style::initial_style()) {
  return styled([&](css::style::style& s) { s.width = w; }, from);
}

prepack::cell sized(char tag, box::width w, std::int64_t colspan = 1) { return tcell(tag, colspan, 1, wide(w)); }

std::vector<prepack::col> cols_of(std::vector<box::width> widths) {
  std::vector<prepack::col> out;
  for (const auto& w : widths) out.push_back(prepack::col{wide(w), {}, {}});
  return out;
}

TEST(FixedTableLayout, FirstRowWidths) {
  const box::width a = box::width_auto{};
  // Fills the second column under a spanning cell, so that the row has one entry per column.
  const prepack::cell gap{prepack::cell_alt::colspan{}};
  struct fixed_case {
    const char* what;
    double width;
    std::vector<box::width> cols;
    std::vector<prepack::cell> row;
    std::vector<double> widths;
  };
  // Lengths of 250 in a table of 300 are scaled by 1.2, giving 120, 120 and 60. In the percentage
  // case 50% of 200 takes 100, and the 80% column asks for 160 but gets the 100 that is left. A
  // column width of 40 replaces its cell's 100, so the auto column gets 300 - 40 - 60 = 200.
  const fixed_case cases[] = {
      {"auto cells share the rest", 300, {a, a, a},
       {sized('A', box::width_length{100}), tcell('B'), tcell('C')}, {100, 100, 100}},
      {"lengths short of the table are scaled up", 300, {a, a, a},
       {sized('A', box::width_length{100}), sized('B', box::width_length{100}), sized('C', box::width_length{50})},
       {120, 120, 60}},
      {"percentages take what is left, in order", 200, {a, a},
       {sized('A', box::width_percent{50}), sized('B', box::width_percent{80})}, {100, 100}},
      {"a spanning cell's width is split", 90, {a, a}, {sized('A', box::width_length{90}, 2), gap}, {45, 45}},
      {"a column width overrides the cell, auto leaves it", 300,
       {box::width_length{40}, a, a},
       {sized('A', box::width_length{100}), sized('B', box::width_length{60}), tcell('C')}, {40, 60, 200}},
      {"overfull columns stay, a column without width gets 0", 300, {a, a, a},
       {sized('A', box::width_length{200}), sized('B', box::width_length{200}), tcell('C')}, {200, 200, 0}},
      // 250 of 200 leaves -50: the first percentage gets that, the next 0.
      {"the negative remainder goes to the first percentage", 200, {a, a, a},
       {sized('A', box::width_percent{50}), sized('B', box::width_length{250}), sized('C', box::width_percent{50})},
       {-50, 250, 0}},
  };
  for (const auto& c : cases) {
    const auto got = get_cell_widths(*css::style::initial_style(), cols_of(c.cols), trow(c.row), c.width, 0);
    ASSERT_EQ(got.size(), c.widths.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 1e-9) << c.what << " column " << i;
  }
}

TEST(FixedTableLayout, OuterWidthUnderCollapsingBorders) {
  // 100 + paddings 2 + 2 + half borders 2 + 2.
  prepack::cell c = sized('A', box::width_length{100});
  {
    prepack::cell0 v = cell0_of(c);
    // Under collapsing borders a neighbour shares each border, so half of its 4 counts towards the
    // cell on either side.
    v.cell_borders = all_sides(bd(4));
    v.cell_paddings = prepack::paddings{0, 2, 0, 2};
    c = prepack::cell_alt::cell{v};
  }
  const auto got = get_cell_widths(*collapsing(), cols_of({box::width_auto{}, box::width_auto{}}),
                                   trow({c, tcell('B')}), 200, 0);
  // B has no width of its own and gets what remains, 200 - 108 = 92.
  EXPECT_EQ(got, (std::vector<double>{108, 92}));
  // A cell that spans two columns where one exists is an error, not a span to be cut.
  EXPECT_EQ(test_support::raised_by([&] {
              get_cell_widths(*css::style::initial_style(), cols_of({box::width_auto{}}),
                              trow({sized('A', box::width_length{10}, 2)}), 100, 0);
            }),
            "get cell width failed.");
  // A table without columns gives an empty result instead of an error, even though the row has a
  // cell.
  EXPECT_TRUE(get_cell_widths(*css::style::initial_style(), {}, trow({tcell('A')}), 100, 0).empty());
}

}  // namespace
}  // namespace zelvar::pack::fixed_table_layout
