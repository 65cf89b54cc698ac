/*
 * Checks how borders that meet on one edge are reduced to a single winner. The pairwise rule,
 * stronger_border, is pinned down first; the passes that apply it across cells, rows, groups,
 * columns and the table are then run on small grids, and the sides of the resulting cells are read
 * back. The column pass has to run before the row pass, because the row pass receives no table
 * style and sees the table's border through the columns. One test recomputes shared edges through
 * stronger_border and demands the same result from the passes.
 */
#include "pack/table/border_collapse.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pack/table/pad_table.h"
#include "table_fixture.h"

namespace zelvar::pack::border_collapse {
namespace {

using namespace test;
// The packed tree's struct `box` and the style's namespace both answer to
// `box` here; the style's is the one these tests mean.
namespace box = css::box;
using box::line_style;

TEST(BorderCollapse, StrongerBorder) {
  const auto red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  struct pair_case {
    const char* what;
    box::border outer, inner, winner;
  };
  // The cases fix the order of the tests: hidden beats everything, even a 9 wide border; none
  // loses to a visible border however wide it claims to be; then the greater width wins, so 3 wide
  // inset beats 2 wide double; style rank comes after that. When width and style both tie, the
  // second argument wins, so callers choose who owns a tie by the order they pass the sides in.
  const pair_case cases[] = {
      {"double beats solid", bd(2, line_style::solid), bd(2, line_style::double_), bd(2, line_style::double_)},
      {"solid beats dashed", bd(2, line_style::solid), bd(2, line_style::dashed), bd(2, line_style::solid)},
      {"ridge beats outset", bd(2, line_style::outset), bd(2, line_style::ridge), bd(2, line_style::ridge)},
      {"inset loses to groove", bd(2, line_style::inset), bd(2, line_style::groove), bd(2, line_style::groove)},
      {"inset loses to dotted", bd(2, line_style::dotted), bd(2, line_style::inset), bd(2, line_style::dotted)},
      {"wider wins over style", bd(3, line_style::inset), bd(2, line_style::double_), bd(3, line_style::inset)},
      {"hidden outer suppresses", bd(0, line_style::hidden), bd(9), bd(0, line_style::hidden)},
      {"hidden inner suppresses", bd(9), bd(0, line_style::hidden), bd(0, line_style::hidden)},
      {"none never beats a thinner visible border", bd(5, line_style::none), bd(1), bd(1)},
      {"none inner gives outer", bd(1), bd(5, line_style::none), bd(1)},
      {"a full tie goes to the inner", bd(1, line_style::solid, red), bd(1, line_style::solid, blue),
       bd(1, line_style::solid, blue)},
  };
  for (const auto& c : cases) EXPECT_EQ(stronger_border(c.outer, c.inner), c.winner) << c.what;
}

// One body group of the given rows, collapsed against plain columns.
std::vector<prepack::row> collapse(std::vector<prepack::row> rows, box::direction d = box::direction::ltr,
                                   std::vector<prepack::col> cols = {}) {
  // Without explicit columns, one is made for each entry of the first row, placeholders included.
  // The rows are still whole here; they are moved into the group further down, so this count must
  // stay ahead of that call.
  if (cols.empty())
    for (std::size_t i = 0; i < rows.front().row_content->size(); ++i)
      cols.push_back(prepack::col{css::style::initial_style(), *css::style::initial_style()->borders, {}});
  return collapse_row_borders(d, cols, {tgroup(std::move(rows))});
}

box::border edge(const std::vector<prepack::row>& rows, std::size_t r, std::size_t c, which w) {
  return side(cells::entry_borders((*rows[r].row_content)[c]), w);
}

TEST(BorderCollapse, RowBorderWinsAndIsSharedWithTheCellAbove) {
  const auto thin = with_borders(all_sides(bd(1)));
  // The row starts with none on all four sides and then gets a dashed top 3 wide, so its other
  // sides cannot beat the cells' 1 wide borders. The dashed top wins on width although its style
  // ranks below solid.
  box::borders row_top = all_sides(bd(0, line_style::none));
  row_top.borders_border_top_style = line_style::dashed;
  row_top.borders_border_top_width.value = 3;
  const auto rows = collapse({trow({tcell('A', 1, 1, thin)}), trow({tcell('B', 1, 1, thin)}, with_borders(row_top))});
  EXPECT_EQ(edge(rows, 1, 0, which::top), bd(3, line_style::dashed));
  EXPECT_EQ(edge(rows, 0, 0, which::bottom), bd(3, line_style::dashed));
}

TEST(BorderCollapse, NeighboursBreakTiesByPosition) {
  // Red and blue differ in colour alone, so width and style tie and the colour left on an edge
  // tells which cell won it.
  const auto red = with_borders(all_sides(bd(1, line_style::solid, rgb(1, 0, 0))));
  const auto blue = with_borders(all_sides(bd(1, line_style::solid, rgb(0, 0, 1))));
  const auto transparent = css::color::color{css::color::computed::transparent{}};

  // Left to right: the left cell owns the shared edge; the right side of
  // the edge keeps its width and style but is not painted.
  auto ltr = collapse({trow({tcell('A', 1, 1, red), tcell('B', 1, 1, blue)})});
  EXPECT_EQ(edge(ltr, 0, 0, which::right), bd(1, line_style::solid, rgb(1, 0, 0)));
  EXPECT_EQ(edge(ltr, 0, 1, which::left), bd(1, line_style::solid, transparent));

  // In a right to left row the tie goes to the right cell instead, and the left cell's side
  // becomes the unpainted one.
  auto rtl = collapse({trow({tcell('A', 1, 1, red), tcell('B', 1, 1, blue)})}, box::direction::rtl);
  EXPECT_EQ(edge(rtl, 0, 1, which::left), bd(1, line_style::solid, rgb(0, 0, 1)));
  EXPECT_EQ(edge(rtl, 0, 0, which::right), bd(1, line_style::solid, transparent));

  // Vertically the upper cell's border is copied, colour and all.
  auto v = collapse({trow({tcell('A', 1, 1, red)}), trow({tcell('B', 1, 1, blue)})});
  EXPECT_EQ(edge(v, 0, 0, which::bottom), bd(1, line_style::solid, rgb(1, 0, 0)));
  EXPECT_EQ(edge(v, 1, 0, which::top), bd(1, line_style::solid, rgb(1, 0, 0)));
}

TEST(BorderCollapse, TableBorderReachesFirstRowThroughColumns) {
  const auto table = with_borders(all_sides(bd(4, line_style::double_)));
  prepack::colgroup g;
  g.colgroup_style = css::style::initial_style();
  g.cols = {prepack::col{css::style::initial_style(), box::borders{}, {}},
            prepack::col{css::style::initial_style(), box::borders{}, {}}};
  // The table's left and right borders land on the outermost columns here. Its top and bottom
  // travel in the columns too and reach the cells in the row pass below, which is why these
  // columns are handed on to collapse.
  const auto groups = collapse_column_borders(*table, {g});
  const auto& cols = groups[0].cols;
  EXPECT_EQ(side(*cols[0].col_borders, which::left), bd(4, line_style::double_));
  EXPECT_EQ(side(*cols[0].col_borders, which::right).border_style, line_style::none) << "inner column edges wait";
  EXPECT_EQ(side(*cols[1].col_borders, which::right), bd(4, line_style::double_));

  const auto thin = with_borders(all_sides(bd(1)));
  // The table's 4 wide border beats the cells' 1 wide ones wherever a cell lies on the outside of
  // this two by two grid; edges between the rows keep the cells' own border.
  const auto rows = collapse({trow({tcell('A', 1, 1, thin), tcell('B', 1, 1, thin)}),
                              trow({tcell('C', 1, 1, thin), tcell('D', 1, 1, thin)})},
                             box::direction::ltr, cols);
  EXPECT_EQ(edge(rows, 0, 0, which::top), bd(4, line_style::double_));
  EXPECT_EQ(edge(rows, 0, 1, which::top), bd(4, line_style::double_));
  EXPECT_EQ(edge(rows, 1, 0, which::top), bd(1)) << "only the first row meets the table top";
  EXPECT_EQ(edge(rows, 1, 1, which::bottom), bd(4, line_style::double_));
  EXPECT_EQ(edge(rows, 1, 0, which::left), bd(4, line_style::double_));
}

TEST(BorderCollapse, LoneRowMeetsBothEndsOfItsGroup) {
  // The top is 2 wide and the bottom 5, so a mix-up of the two ends would show. The row is both
  // first and last in its group and must take both.
  box::borders gb = all_sides(bd(0, line_style::none));
  gb.borders_border_top_style = gb.borders_border_bottom_style = line_style::solid;
  gb.borders_border_top_width.value = 2;
  gb.borders_border_bottom_width.value = 5;
  prepack::col plain{css::style::initial_style(), box::borders{}, {}};
  // The pass is called directly because the collapse helper builds its group without a style, and
  // here the borders come from the group's style.
  const auto rows = collapse_row_borders(box::direction::ltr, {plain},
                                         {tgroup({trow({tcell('A')})}, with_borders(gb))});
  EXPECT_EQ(edge(rows, 0, 0, which::top), bd(2));
  EXPECT_EQ(edge(rows, 0, 0, which::bottom), bd(5));
}

// The passes decide each shared edge on the sides' fields in place; here
// every edge is also worked out the general way, whole sides through
// stronger_border, and both must leave the same sides, colours included:
// full ties, equal sides and hidden or none on either side.
TEST(BorderCollapse, SharedEdgesAgreeWithWholeSidesThroughStrongerBorder) {
  const auto red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  const auto transparent = css::color::color{css::color::computed::transparent{}};
  struct pair_case {
    const char* what;
    box::border first, second;  // left then right, or upper then lower
  };
  const pair_case cases[] = {
      {"a full tie, colours differ", bd(1, line_style::solid, red), bd(1, line_style::solid, blue)},
      {"equal sides", bd(1, line_style::solid, red), bd(1, line_style::solid, red)},
      {"first wider", bd(3, line_style::dotted, red), bd(1, line_style::double_, blue)},
      {"second wider", bd(1, line_style::double_, red), bd(3, line_style::dotted, blue)},
      {"style rank decides", bd(2, line_style::groove, red), bd(2, line_style::ridge, blue)},
      {"hidden first", bd(0, line_style::hidden, red), bd(4)},
      {"hidden second", bd(4), bd(0, line_style::hidden, blue)},
      {"both hidden, equal", bd(0, line_style::hidden, red), bd(0, line_style::hidden, red)},
      {"both hidden, colours differ", bd(0, line_style::hidden, red), bd(0, line_style::hidden, blue)},
      {"none against visible", bd(5, line_style::none, red), bd(1, line_style::solid, blue)},
      {"both none", bd(2, line_style::none, red), bd(3, line_style::none, blue)},
      // Equal to ==, which ignores a zero's sign: the side the tie goes to
      // must keep its own width's bits.
      {"equal but for a zero's sign", bd(0.0, line_style::solid, red), bd(-0.0, line_style::solid, red)},
      {"equal but for a zero's sign, swapped", bd(-0.0, line_style::solid, red), bd(0.0, line_style::solid, red)},
      {"both hidden, zeros of either sign", bd(-0.0, line_style::hidden, red), bd(0.0, line_style::hidden, red)},
  };
  // The equality of borders treats 0.0 and -0.0 as the same width, so the sign bit is compared
  // separately to tell which side's value was kept.
  const auto same_bits = [](const box::border& got, const box::border& want) {
    return got == want && std::signbit(got.border_width.value) == std::signbit(want.border_width.value);
  };
  // With none and zero width on the other sides, the one edge under test is all that can differ
  // between cases.
  const box::borders blank = all_sides(bd(0, line_style::none));
  for (const auto& c : cases) {
    box::borders a = blank, b = blank;
    set_side(a, which::right, c.first);
    set_side(b, which::left, c.second);
    for (const auto d : {box::direction::ltr, box::direction::rtl}) {
      const auto row = collapse({trow({tcell('A', 1, 1, with_borders(a)), tcell('B', 1, 1, with_borders(b))})}, d);
      // The side that should win a tie is passed second: the left cell's in a left to right row,
      // the right cell's in a right to left row.
      const box::border w =
          d == box::direction::rtl ? stronger_border(c.first, c.second) : stronger_border(c.second, c.first);
      // One edge is painted once: the side that gives way takes the winner's width and style, so
      // both cells agree on the geometry, but has a transparent colour.
      box::border unpainted = w;
      unpainted.border_color = transparent;
      // When both sides compare equal the left cell keeps its border in either direction, even
      // where stronger_border picked the right one. The expected value is therefore c.first itself
      // and not w: with 0.0 on the left and -0.0 on the right in a right to left row, w carries
      // -0.0 while the left cell must keep 0.0.
      const bool left_keeps = w == c.first;
      const char* dir = d == box::direction::rtl ? " (rtl)" : " (ltr)";
      EXPECT_PRED2(same_bits, edge(row, 0, 0, which::right), left_keeps ? c.first : unpainted) << c.what << dir;
      EXPECT_PRED2(same_bits, edge(row, 0, 1, which::left), left_keeps ? unpainted : c.second) << c.what << dir;
    }

    box::borders up = blank, low = blank;
    set_side(up, which::bottom, c.first);
    set_side(low, which::top, c.second);
    const auto rows = collapse({trow({tcell('A', 1, 1, with_borders(up))}), trow({tcell('B', 1, 1, with_borders(low))})});
    // The upper cell's side goes second and so wins ties. Unlike side by side cells, both cells
    // end up with the full winner, colour included, and neither side is made transparent.
    const box::border w = stronger_border(c.second, c.first);
    EXPECT_EQ(edge(rows, 0, 0, which::bottom), w) << c.what << " (upper)";
    EXPECT_EQ(edge(rows, 1, 0, which::top), w) << c.what << " (lower)";
  }
}

TEST(BorderCollapse, HiddenCellSuppressesTheSharedEdge) {
  const auto wide = with_borders(all_sides(bd(8, line_style::double_)));
  box::borders h = all_sides(bd(1));
  // B hides its left side alone. Hidden must win against A's 8 wide double border and be written
  // to both cells, or one of them would still draw the edge.
  h.borders_border_left_style = line_style::hidden;
  const auto rows = collapse({trow({tcell('A', 1, 1, wide), tcell('B', 1, 1, with_borders(h))})});
  EXPECT_EQ(edge(rows, 0, 0, which::right).border_style, line_style::hidden);
  EXPECT_EQ(edge(rows, 0, 1, which::left).border_style, line_style::hidden);
}

}  // namespace
}  // namespace zelvar::pack::border_collapse
