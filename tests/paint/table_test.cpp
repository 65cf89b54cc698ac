// The collapsed border grid: runs of equal borders merged into one side,
// inner edges and outline, and tables painted with all cell backgrounds
// below all borders.
#include "paint/table.h"

#include <gtest/gtest.h>

#include <regex>

#include "paint/page_content.h"
#include "prepack/used_style.h"
#include "support.h"

namespace zelvar::writepdf::table {
namespace {

using border::which_border;
namespace cb = css::box;
const auto opts = metadata::color_options::use_true_black;
const css::color::color black{css::color::computed::rgb{0, 0, 0}};
const css::color::color red{css::color::computed::rgb{1, 0, 0}};

cb::borders all_sides(cb::line_style style, double width, const css::color::color& c) {
  cb::borders b;
  b.borders_border_top_style = b.borders_border_bottom_style = b.borders_border_left_style =
      b.borders_border_right_style = style;
  b.borders_border_top_width = b.borders_border_bottom_width = b.borders_border_left_width =
      b.borders_border_right_width = {width};
  b.borders_border_top_color = b.borders_border_bottom_color = b.borders_border_left_color =
      b.borders_border_right_color = c;
  return b;
}

// A row of cells 20 wide and 10 high from x = 0 at the top y.
std::vector<pack::border_box> row(double y, std::vector<cb::borders> cells) {
  std::vector<pack::border_box> out;
  double x = 0;
  for (auto& b : cells) {
    out.push_back(pack::border_box{x, y, 20, 10, b});
    x += 20;
  }
  return out;
}

TEST(TableGrid, RunsOfEqualBordersMerge) {
  const auto solid = all_sides(cb::line_style::solid, 1, black);
  auto five = row(100, {solid, solid, solid, solid, solid});
  auto one = edge_side_records(opts, which_border::top_border, five);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_TRUE(one[0]);
  EXPECT_EQ(one[0]->start, (matrix::point{0, 99.5}));
  EXPECT_EQ(one[0]->end, (matrix::point{100, 99.5}));

  struct row_case {
    const char* what;
    cb::borders middle;
    std::vector<bool> records;  // per run: whether it paints
  };
  auto red_top = solid;
  red_top.borders_border_top_color = red;
  auto wider = solid;
  wider.borders_border_top_width = {1.0000001};
  auto none = solid;
  none.borders_border_top_style = cb::line_style::none;
  auto zero = solid;
  zero.borders_border_top_width = {0};
  const row_case cases[] = {
      {"red cell splits the run", red_top, {true, true, true}},
      {"widths 1 and 1.0000001 do not merge", wider, {true, true, true}},
      {"style none paints no record", none, {true, false, true}},
      {"width 0 paints no record", zero, {true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto rs = edge_side_records(opts, which_border::top_border, row(100, {solid, solid, c.middle, solid, solid}));
    std::vector<bool> got;
    for (const auto& r : rs) got.push_back(r.has_value());
    EXPECT_EQ(got, c.records);
  }
  // A merged column reaches down to the last entry's bottom.
  std::vector<pack::border_box> col{{0, 100, 20, 10, solid}, {0, 90, 20, 10, solid}, {0, 80, 20, 10, solid}};
  auto left = edge_side_records(opts, which_border::left_border, col);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->start, (matrix::point{0.5, 70}));
  EXPECT_EQ(left[0]->end, (matrix::point{0.5, 100}));
}

TEST(TableGrid, InnerEdgesSkipTheOutlineWhichIsOneCall) {
  const auto solid = all_sides(cb::line_style::solid, 1, black);
  using grid = pack::list_of<pack::border_boxes>;
  auto make = [](std::vector<std::vector<pack::border_box>> rows) {
    std::vector<pack::border_boxes> out;
    for (auto& r : rows) out.push_back(pack::border_boxes(std::move(r)));
    return grid(std::move(out));
  };
  EXPECT_TRUE(paint_border_grid(opts, gir::conversion::color_conversion_off, make({})).empty());
  EXPECT_TRUE(paint_border_grid(opts, gir::conversion::color_conversion_off, make({{}})).empty());
  // One cell: only the outline.
  EXPECT_EQ(paint_border_grid(opts, gir::conversion::color_conversion_off, make({row(100, {solid})})).size(), 1u);
  // Two rows of two: the bottom of row 1, the top of row 2, the right of
  // column 1, the left of column 2, the outline.
  EXPECT_EQ(paint_border_grid(opts, gir::conversion::color_conversion_off,
                              make({row(100, {solid, solid}), row(90, {solid, solid})}))
                .size(),
            5u);
}

// Rows of unequal lengths: a column is the k-th cells of the rows that have
// one, so its edges run only over those rows, and the outline's right side
// is the last column's, which only the longest rows reach.
TEST(TableGrid, RaggedGridLinesFollowTheirOwnCells) {
  const auto s = all_sides(cb::line_style::solid, 1, black);
  const auto r = all_sides(cb::line_style::dashed, 2, red);
  auto form = [](const std::vector<std::vector<cb::borders>>& cells) {
    std::vector<pack::border_boxes> rows;
    double y = 100;
    for (const auto& c : cells) {
      rows.push_back(pack::border_boxes(row(y, c)));
      y -= 10;
    }
    return paint_test::write_form(gir::to_graphics_object(paint_border_grid(
        opts, gir::conversion::color_conversion_off, pack::list_of<pack::border_boxes>(std::move(rows)))));
  };
  const std::string ragged = form({{s, s, r}, {s, r}, {r, r, r, s}});
  // Column 0's right edge, solid over rows 0 and 1, merged into one line.
  EXPECT_NE(ragged.find("20.0000 100.0000 m\n20.0000 80.0000 l\n"), std::string::npos) << ragged;
  // The outline's right side: column 3, which only row 2 reaches.
  EXPECT_NE(ragged.find("80.0000 80.0000 m\n80.0000 70.0000 l\n"), std::string::npos) << ragged;

  struct grid_case {
    const char* what;
    std::vector<std::vector<cb::borders>> cells;
    const char* written;
  };
  const grid_case cases[] = {
      // Row 1's top as an inner edge, the columns' shared edge, and an
      // outline of left, right and bottom.
      {"an empty first row",
       {{}, {s, s}},
       "0 g\n/GS1 gs\n/GS2 gs\n/GS3 gs\n0.0000 90.0000 m\n40.0000 90.0000 l\n39.0000 89.0000 l\n1.0000 89.0000 l\nh\nf\n"
       "20.0000 90.0000 m\n20.0000 80.0000 l\n19.0000 81.0000 l\n19.0000 89.0000 l\nh\nf\n"
       "20.0000 80.0000 m\n20.0000 90.0000 l\n21.0000 89.0000 l\n21.0000 81.0000 l\nh\nf\n"
       "40.0000 90.0000 m\n40.0000 80.0000 l\n0.0000 80.0000 l\n0.0000 90.0000 l\n1.0000 89.0000 l\n1.0000 81.0000 l\n39.0000 81.0000 l\n39.0000 89.0000 l\nh\nf\n"},
      // Row 0's bottom as an inner edge, and an outline of left, top and right.
      {"an empty last row",
       {{s, s}, {}},
       "0 g\n/GS1 gs\n/GS2 gs\n/GS3 gs\n40.0000 90.0000 m\n0.0000 90.0000 l\n1.0000 91.0000 l\n39.0000 91.0000 l\nh\nf\n"
       "20.0000 100.0000 m\n20.0000 90.0000 l\n19.0000 91.0000 l\n19.0000 99.0000 l\nh\nf\n"
       "20.0000 90.0000 m\n20.0000 100.0000 l\n21.0000 99.0000 l\n21.0000 91.0000 l\nh\nf\n"
       "0.0000 90.0000 m\n0.0000 100.0000 l\n40.0000 100.0000 l\n40.0000 90.0000 l\n39.0000 91.0000 l\n39.0000 99.0000 l\n1.0000 99.0000 l\n1.0000 91.0000 l\nh\nf\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(form(c.cells), c.written) << c.what;
}

TEST(TableGrid, CollapsedTablePaintsCellBackgroundsBelowTheGrid) {
  auto cell = [](double x, double g) {
    pack::box b;
    b.box_x = x;
    b.box_y = 100;
    b.box_w = 20;
    b.box_h = 10;
    b.box_style = paint_test::make_style();
    auto u = std::make_shared<used_style::used_style>();
    u->used_background_color = css::color::color{css::color::computed::rgb{g, 0, 1}};
    // Cells keep their own borders; the collapsed grid stands in for them.
    u->used_borders = all_sides(cb::line_style::solid, 3, black);
    b.box_used_style = pack::held<used_style::used_style>(u);
    return b;
  };
  pack::rowbox r;
  r.row_content.box_style = paint_test::make_style();
  r.row_content.box_content = pack::box_content_alt::table_row{pack::tablecellboxes(std::vector<pack::tablecellbox>{
      {.tablecell_content = cell(0, 0.25)}, {.tablecell_log_col_num = 1, .tablecell_content = cell(20, 0.5)}})};
  pack::tablebox t;
  t.tbody = pack::rowboxes(std::vector<pack::rowbox>{r});
  t.borders = pack::list_of<pack::border_boxes>(std::vector<pack::border_boxes>{
      pack::border_boxes(row(100, {all_sides(cb::line_style::solid, 1, black), all_sides(cb::line_style::solid, 1, black)}))});
  pack::box table;
  table.box_style = paint_test::make_style();
  table.box_content = pack::box_content_alt::table{t};
  page_content::drawings out;
  page_content::paint_top_box({}, table, out);
  const std::string text = paint_test::write_form(gir::to_graphics_object(out));
  const auto first_bg = text.find("0.2500 0.0000 1.0000 rg"), second_bg = text.find("0.5000 0.0000 1.0000 rg");
  const auto first_border = text.find("0 g\n");
  ASSERT_NE(second_bg, std::string::npos) << text;
  ASSERT_NE(first_border, std::string::npos) << text;
  EXPECT_LT(first_bg, second_bg);
  EXPECT_LT(second_bg, first_border);
  // The grid's 1 pt lines, not the cells' own 3 pt borders.
  EXPECT_EQ(text.find("3.0000"), std::string::npos) << text;
}

}  // namespace
}  // namespace zelvar::writepdf::table
