/*
 * Checks automatic column widths against values worked out by hand. The sharing step is tested
 * first on bare columns; then rows of tagged cells go the whole way through adjust_columns_width,
 * with a lookup table in place of real measuring. After that come tables fitted to their content,
 * and the errors raised for rows that do not match the columns. Results are compared to within
 * 1e-9 because the shares are quotients of doubles.
 */
#include "pack/table/auto_table_layout.h"

#include <gtest/gtest.h>

#include <map>

#include "table_fixture.h"
#include "support/raised.h"

namespace zelvar::pack::auto_table_layout {
namespace {

namespace box = css::box;

// An empty specw, as in col({}, 0, 20), counts as an auto width; several cases below write their
// auto columns that way.
column col(box::width specw, double minw, double maxw) { return {specw, minw, maxw, 0, false}; }

std::vector<double> used(const columns& cols) {
  std::vector<double> out;
  for (const auto& c : cols) out.push_back(c.usedw);
  return out;
}

TEST(AutoTableLayout, SharesByKindInThreePhases) {
  struct share_case {
    const char* what;
    columns cols;
    double x;
    std::vector<double> widths;
  };
  // Minimums come first: 200 + 250 already exceeds 400, so both columns keep theirs and overflow
  // x. With no maximums to weigh by, minimums of 10 and 30 leave 60 of 100, which is split evenly
  // into 40 and 60. Lengths 50 and 150, with no auto column to take the rest, are doubled because
  // 400 / 200 = 2.
  const share_case cases[] = {
      // Percentages take their share of x first, lengths stop at their
      // length while an auto column remains, which takes the rest.
      {"percent, length, auto",
       {col(box::width_percent{20}, 50, 50), col(box::width_length{100}, 80, 80), col(box::width_auto{}, 30, 200)},
       500,
       {100, 100, 300}},
      {"auto columns grow beyond their maximums in proportion", {col({}, 0, 20), col({}, 0, 60)}, 400, {100, 300}},
      // By maximums (100 of 600) the first column's share is 50, below its
      // minimum of 90: it is fixed there and the second takes the rest.
      {"a share below the minimum is fixed at it", {col({}, 90, 100), col({}, 10, 500)}, 300, {90, 210}},
      {"minimums that fill x are the result", {col({}, 200, 300), col({}, 250, 400)}, 400, {200, 250}},
      {"auto columns without maximums share evenly", {col({}, 10, 0), col({}, 30, 0)}, 100, {40, 60}},
      {"lengths alone are scaled to fill x", {col(box::width_length{50}, 0, 0), col(box::width_length{150}, 0, 0)},
       400, {100, 300}},
      {"no columns", {}, 100, {}},
  };
  for (const auto& c : cases) {
    const auto got = used(set_used_based_on_spec(c.cols, c.x));
    ASSERT_EQ(got.size(), c.widths.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 1e-9) << c.what << " column " << i;
  }
}


using namespace test;

// Cells measured from a table of (min, max) by tag.
cell_measure by_tag(std::map<char, std::pair<double, double>> sizes) {
  // The map is captured by value, so the returned function stays valid after by_tag returns. A tag
  // absent from the map makes at() throw, so a case must list a size for each cell that gets
  // measured; the width argument is ignored.
  return [sizes](const prepack::cell0& c, double) { return sizes.at(char(*c.cell_content.second)); };
}

css::style::style_ptr wide(box::width w) {
  return styled([&](css::style::style& s) { s.width = w; });
}

std::vector<prepack::col> plain_cols(std::size_t n) {
  return std::vector<prepack::col>(n, prepack::col{css::style::initial_style(), {}, {}});
}

std::vector<prepack::row> grid_of(std::vector<std::vector<prepack::cell>> rows) {
  std::vector<prepack::row> out;
  for (auto& r : rows) out.push_back(trow(std::move(r)));
  return out;
}

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  // ASSERT_EQ leaves this helper alone, before the loop can index past the end of want; the
  // calling test goes on with its next check.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " column " << i;
}

TEST(AutoTableLayout, ColumnWidthsFromCells) {
  const auto table_auto = css::style::initial_style();
  const auto table_1000 = wide(box::width_length{1000});
  // A cell spanning two columns is followed by one placeholder, so that a row has one entry per
  // column; the column count below is read from the first row's entries.
  const prepack::cell gap{prepack::cell_alt::colspan{}};
  struct layout_case {
    const char* what;
    css::style::style_ptr table;
    std::vector<std::vector<prepack::cell>> rows;
    std::map<char, std::pair<double, double>> sizes;
    std::vector<double> widths, mins, maxs;
  };
  // E is shared as 10 + 70 x 40 / 50 = 66 and 20 + 70 x 10 / 50 = 34, the maximums as 50 + 70 x 50
  // / 80 = 93.75 and 30 + 70 x 30 / 80 = 56.25. The capped percentages run 60, then 40 of the 70
  // asked for, then 0.
  const layout_case cases[] = {
      // E = 100 - 30 = 70 goes by room to grow (40 and 10 of 50); the
      // maximum 150 by maximums (50 and 30 of 80).
      {"a spanning cell widens its columns", table_auto,
       {{tcell('A'), tcell('B')}, {tcell('C', 2), gap}},
       {{'A', {10, 50}}, {'B', {20, 30}}, {'C', {100, 150}}},
       {93.75, 56.25}, {66, 34}, {93.75, 56.25}},
      {"percentages are capped at 100 in column order", table_1000,
       {{tcell('A', 1, 1, wide(box::width_percent{60})), tcell('B', 1, 1, wide(box::width_percent{70})),
         tcell('C', 1, 1, wide(box::width_percent{10}))}},
       {{'A', {0, 0}}, {'B', {0, 0}}, {'C', {0, 0}}},
       {600, 400, 0}, {0, 0, 0}, {0, 0, 0}},
      // The auto column takes 30% of the span's 50%; with only percentage
      // columns left they fill the table 30:20.
      {"a spanning percentage reaches an auto column", table_1000,
       {{tcell('A'), tcell('B', 1, 1, wide(box::width_percent{20}))},
        {tcell('C', 2, 1, wide(box::width_percent{50})), gap}},
       {{'A', {0, 0}}, {'B', {0, 0}}, {'C', {0, 0}}},
       {600, 400}, {0, 0}, {0, 0}},
      {"a length column narrower than its content reports the content", table_auto,
       {{tcell('A', 1, 1, wide(box::width_length{50}))}}, {{'A', {80, 90}}}, {80}, {80}, {80}},
      // R = 60 - 100 = -40 goes to B as a negative length; B ends at its
      // minimum.
      {"a short spanning length leaves auto columns at their minimum", table_auto,
       {{tcell('A', 1, 1, wide(box::width_length{100})), tcell('B')},
        {tcell('C', 2, 1, wide(box::width_length{60})), gap}},
       {{'A', {0, 0}}, {'B', {10, 40}}, {'C', {0, 0}}},
       {100, 10}, {100, 10}, {100, 10}},
  };
  for (const auto& c : cases) {
    const auto rows = grid_of(c.rows);
    const auto got = adjust_columns_width(*c.table, plain_cols(rows.front().row_content->size()), rows, 1000, 0,
                                          by_tag(c.sizes));
    expect_near_all(got.widths, c.widths, c.what);
    expect_near_all(got.min_widths, c.mins, c.what);
    expect_near_all(got.max_widths, c.maxs, c.what);
  }
}

TEST(AutoTableLayout, AutoWidthTableScalesForPercentages) {
  // d = max(10 x 100 / 25, 100 x 100 / 75) = 133.33...: the 25% column gets
  // a quarter of it and the auto column its maximum.
  const auto got = used(fit_auto_width_table(
      {col(box::width_auto{}, 0, 100), col(box::width_percent{25}, 0, 10)}, 1000));
  // The two candidates for d are 40 and 133.33; the larger is taken and fits in 1000, so the
  // percentage column gets 133.33 / 4 = 100 / 3.
  expect_near_all(got, {100, 100.0 / 3}, "d");
  const auto at_min = used(fit_auto_width_table({col({}, 50, 100), col({}, 60, 70)}, 100));
  // Minimums of 110 do not fit in 100; they are kept and the table overflows.
  expect_near_all(at_min, {50, 60}, "minimums beyond x");
  const auto by_max = used(fit_auto_width_table({col({}, 0, 100), col({}, 0, 300)}, 1000));
  // The maximums add up to 400 and the other 600 stays unused, whereas set_used_based_on_spec
  // stretches auto columns to fill x.
  expect_near_all(by_max, {100, 300}, "room for the maximums");
}

TEST(AutoTableLayout, BrokenGridsAreInternalErrors) {
  // All sizes are zero, so the errors below come from the shape of the grid: first a cell spanning
  // two columns where one exists, then a row with one entry for two columns.
  const auto measure = by_tag({{'A', {0, 0}}, {'B', {0, 0}}});
  EXPECT_EQ(test_support::raised_by([&] {
              adjust_columns_width(*css::style::initial_style(), plain_cols(1), grid_of({{tcell('A', 2)}}), 100, 0,
                                   measure);
            }),
            "adjust_columns_width: split_list failed.");
  EXPECT_EQ(test_support::raised_by([&] {
              adjust_columns_width(*css::style::initial_style(), plain_cols(2), grid_of({{tcell('A')}}), 100, 0,
                                   measure);
            }),
            "get_ith_column: item not found");
}

}  // namespace
}  // namespace zelvar::pack::auto_table_layout
