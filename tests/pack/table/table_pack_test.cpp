#include "pack/table/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <string>

#include "base/canon.h"
#include "pack/table/border_collapse.h"
#include "pack/block/stages.h"
#include "pack/table/table_captions.h"
#include "pack/table/table_stages.h"
#include "prepack/sub_info.h"
#include "pack/stage_fixture.h"
#include "support/raised.h"
#include "support/time_bound.h"
#include "table_fixture.h"

namespace zelvar::pack::table {
namespace {

namespace bc = prepack::bcontent_alt;
namespace box = css::box;
using areas::area;
using test::styled;

// ---- Fixtures ----

using page = test::stage_page;

template <class F>
css::style::style_ptr uninh(F&& change, const css::style::style_ptr& from = css::style::initial_style()) {
  return styled(
      [&](css::style::style& s) {
        auto g = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
        change(*g);
        s.misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(g));
      },
      from);
}
template <class F>
css::style::style_ptr inh(F&& change, const css::style::style_ptr& from = css::style::initial_style()) {
  return styled(
      [&](css::style::style& s) {
        auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
        change(*g);
        s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
      },
      from);
}

css::style::style_ptr tall(double h, const css::style::style_ptr& from = css::style::initial_style()) {
  return styled([&](css::style::style& s) { s.height = box::width_length{h}; }, from);
}

// A block of fixed height: what a cell holds in these tests.
prepack::block leaf(double h) { return prepack::block{bc::blocks{}, tall(h)}; }

prepack::cell cell_with(char tag, std::vector<prepack::block> content, std::int64_t rowspan = 1,
                        css::style::style_ptr style = css::style::initial_style()) {
  prepack::cell c = test::tcell(tag, 1, rowspan, style);
  prepack::cell0 v = test::cell0_of(c);
  v.cell_content.first = std::move(content);
  return prepack::cell_alt::cell{std::move(v)};
}

prepack::cell spanned(std::int64_t rows_left) {
  const auto s = css::style::initial_style();
  return prepack::cell_alt::rowspan{s, *s->borders, 1, rows_left};
}

// A row of `columns` empty cells whose specified height is h.
prepack::row sized_row(double h, int columns = 1, prepack::row_breaks breaks = {}) {
  std::vector<prepack::cell> cells;
  for (int i = 0; i < columns; ++i) cells.push_back(test::tcell(char('a' + i)));
  prepack::row r = test::trow(std::move(cells), tall(h));
  r.row_breaks = breaks;
  return r;
}

prepack::row_breaks after(box::page_break b) {
  return prepack::row_breaks::make(box::page_break::auto_, b, box::page_break::auto_, false, false);
}

prepack::computed_table table_of(std::vector<prepack::row> body, double v = 2, std::vector<double> widths = {100},
                                 std::vector<prepack::row> header = {}, std::vector<prepack::row> footer = {}) {
  prepack::computed_table t;
  t.table_used_style = decltype(t.table_used_style)::make(used_style::zero_used_style());
  t.table_used_cellspacing = box::cellspacing{0, v};
  t.computed_header = std::move(header);
  t.computed_footer = std::move(footer);
  t.computed_body = std::move(body);
  t.column_widths.assign(widths.begin(), widths.end());
  return t;
}

const block::bcontent_res_alt::packed_main& main_of(const table_result& r) {
  return std::get<block::bcontent_res_alt::packed_main>(r.res);
}
const tablebox& grid_of(const table_result& r) {
  return *std::get<box_content_alt::table>(main_of(r).content).grid;
}
const prepack::computed_table* rest_of(const table_result& r) {
  const auto* rem = std::get_if<block::remaining<prepack::bcontent>>(&main_of(r).rest);
  return rem ? &*std::get<bc::computed_table>(rem->rest).value : nullptr;
}

// "top..bottom" of every row box of a list.
std::string spans_of(const rowboxes& rows) {
  std::string out;
  for (const rowbox& r : *rows) {
    if (!out.empty()) out += ' ';
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g..%g", double(r.row_content.box_y),
                  double(r.row_content.box_y - r.row_content.box_h));
    out += buf;
  }
  return out;
}

const std::vector<tablecellbox>& cells_of(const rowbox& r) {
  return *std::get<box_content_alt::table_row>(r.row_content.box_content).cells;
}

const area room{700, 100, 0, 100};

// ---- The table level ----

TEST(TablePacking, FragmentGeometry) {
  const page p;
  {
    const auto r = pack_table(*css::style::initial_style(), table_of({sized_row(20), sized_row(30)}), p.pi, room);
    EXPECT_EQ(spans_of(grid_of(r).tbody), "698..678 676..646");
    EXPECT_EQ(r.below.top, 644);
    EXPECT_EQ(main_of(r).edges, (block::top_bottom{700, 644}));
    EXPECT_EQ(rest_of(r), nullptr);
  }
  {
    const auto r = pack_table(*css::style::initial_style(),
                              table_of({sized_row(20)}, 2, {100}, {sized_row(10)}, {sized_row(10)}), p.pi, room);
    EXPECT_EQ(spans_of(grid_of(r).thead), "698..688");
    EXPECT_EQ(spans_of(grid_of(r).tbody), "686..666");
    EXPECT_EQ(spans_of(grid_of(r).tfoot), "664..654");
    EXPECT_EQ(r.below.top, 652);
  }
  {
    // No rows at all: no spacing either.
    const auto r = pack_table(*css::style::initial_style(), table_of({}), p.pi, room);
    EXPECT_TRUE(grid_of(r).tbody->empty());
    EXPECT_EQ(r.below, room);
    EXPECT_EQ(main_of(r).edges, (block::top_bottom{700, 700}));
  }
}

TEST(TablePacking, FooterRoomIsReservedAndRowsRepeat) {
  // Rows 21 high with spacing 2 come every 23 points from 686 down: row n
  // (from 0) ends at 665 - 23n. With a 10-point footer the body's area
  // ends at 112, so rows must end at 114 or above: 24 rows (the 25th would
  // end at 113). Without the footer the limit is 102: 25 rows.
  const page p;
  std::vector<prepack::row> body(40, sized_row(21));
  const auto with = pack_table(*css::style::initial_style(),
                               table_of(body, 2, {100}, {sized_row(10)}, {sized_row(10)}), p.pi, room);
  EXPECT_EQ(grid_of(with).tbody->size(), 24u);
  const auto without = pack_table(*css::style::initial_style(), table_of(body, 2, {100}, {sized_row(10)}), p.pi, room);
  EXPECT_EQ(grid_of(without).tbody->size(), 25u);

  const prepack::computed_table* rest = rest_of(with);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->computed_body->size(), 16u);
  for (const auto* rows : {&*rest->computed_header, &*rest->computed_footer}) {
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::repeating>(rows->front().row_type));
  }
  // The last page takes the 16 rows left, under the repeated header.
  const auto last = pack_table(*css::style::initial_style(), *rest, p.pi, room);
  EXPECT_EQ(grid_of(last).tbody->size(), 16u);
  EXPECT_EQ(grid_of(last).thead->size(), 1u);
  EXPECT_EQ(rest_of(last), nullptr);
}

TEST(TablePacking, SlicedContinuationLosesItsTopBorder) {
  const page p;
  used_style::used_style u;
  u.used_borders = test::all_sides(test::bd(3));
  std::vector<prepack::row> body(40, sized_row(21));
  prepack::computed_table t = table_of(body);
  t.table_used_style = decltype(t.table_used_style)::make(
      used_style::canonical_used_style(std::make_shared<used_style::used_style>(u)));
  const auto slice = uninh([](auto& g) { g.mu_box_decoration_break = box::box_decoration_break::slice; });
  const auto sliced_result = pack_table(*slice, t, p.pi, room);
  const auto* sliced = rest_of(sliced_result);
  ASSERT_NE(sliced, nullptr);
  EXPECT_EQ(sliced->table_used_style.ptr()->used_borders.borders_border_top_style, box::line_style::none);
  EXPECT_EQ(sliced->table_used_style.ptr()->used_borders.borders_border_bottom_style, box::line_style::solid);
  const auto cloned_result = pack_table(*css::style::initial_style(), t, p.pi, room);
  const auto* cloned = rest_of(cloned_result);
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->table_used_style, t.table_used_style);
}

TEST(TablePacking, JunctionBreaks) {
  const page p;
  // 10 rows 50 high, every 52 points: 13 would fit in 600.
  std::vector<prepack::row> rows(10, sized_row(50));
  rows[2].row_breaks = after(box::page_break::always);
  const auto forced = pack_table(*css::style::initial_style(), table_of(rows), p.pi, room);
  EXPECT_EQ(grid_of(forced).tbody->size(), 3u);
  EXPECT_EQ(rest_of(forced)->computed_body->size(), 7u);

  // Room for 6 rows; the breaks after rows 5 and 6 avoid: back to row 4.
  std::vector<prepack::row> avoid(10, sized_row(90));
  avoid[4].row_breaks = avoid[5].row_breaks = after(box::page_break::avoid);
  const area six{600, 40, 0, 100};
  const auto backed = pack_table(*css::style::initial_style(), table_of(avoid), p.pi, six);
  EXPECT_EQ(grid_of(backed).tbody->size(), 4u);
  EXPECT_EQ(rest_of(backed)->computed_body->size(), 6u);

  // Every junction avoids: nothing on a page with content, all that fits
  // on an empty one.
  std::vector<prepack::row> glued(10, sized_row(90, 1, after(box::page_break::avoid)));
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_table(*css::style::initial_style(), table_of(glued), page(false).pi, six).res));
  EXPECT_EQ(grid_of(pack_table(*css::style::initial_style(), table_of(glued), p.pi, six)).tbody->size(), 6u);
}

TEST(TablePacking, HeaderOrFooterThatCannotBePackedWhole) {
  // A header of two rows of which only the first fits.
  const prepack::computed_table t =
      table_of({sized_row(10)}, 2, {100}, {sized_row(70), sized_row(70)}, {sized_row(10)});
  const area short_room{700, 570, 0, 100};
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_table(*css::style::initial_style(), t, page(false).pi, short_room).res));
  // On an empty page header, body and footer become one body: the header
  // shows once, the footer only after the last body row.
  const auto r = pack_table(*css::style::initial_style(), t, page(true).pi, short_room);
  EXPECT_TRUE(grid_of(r).thead->empty());
  EXPECT_TRUE(grid_of(r).tfoot->empty());
  EXPECT_EQ(spans_of(grid_of(r).tbody), "698..628");
  const prepack::computed_table* rest = rest_of(r);
  ASSERT_NE(rest, nullptr);
  EXPECT_TRUE(rest->computed_header->empty());
  EXPECT_TRUE(rest->computed_footer->empty());
  EXPECT_EQ(rest->computed_body->size(), 3u);
  // A body row that does not fit below a header on a page with content
  // moves the whole table, header included.
  const prepack::computed_table tall_body = table_of({sized_row(100)}, 2, {100}, {sized_row(30)});
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_table(*css::style::initial_style(), tall_body, page(false).pi, short_room).res));
}

TEST(TablePacking, TooTallFirstRow) {
  const area a{300, 100, 0, 100};
  const prepack::computed_table t = table_of({sized_row(500)});
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_table(*css::style::initial_style(), t, page(false).pi, a).res));
  // Clamped to the area less twice the spacing.
  EXPECT_EQ(spans_of(grid_of(pack_table(*css::style::initial_style(), t, page(true).pi, a)).tbody), "298..102");
}

// Every paragraph packs as one line and adds 5 to the cost of its areas.
void costly_paras(stages::registry& r) {
  test::one_line_paras(r);
  r.pack_para = [plain = r.pack_para](const style_ref& s, const used_style::used_style_ptr& used,
                                      const used_style::used_indent& indent, const block::pack_less& cookie,
                                      const prepack::para& para, const page_info& pi, const areas::areas& a) {
    block::packed<block::bcontent_res> out = plain(s, used, indent, cookie, para, pi, a);
    out.areas = areas::add_fragmn_cost(out.areas, 5);
    return out;
  };
}

TEST(TablePacking, FooterCostIsCountedTwice) {
  const test::with_stages installed(costly_paras);
  const page p;
  const prepack::row worded =
      test::trow({cell_with('P', {prepack::block{bc::para{}, css::style::initial_style()}})});
  struct cost_case {
    const char* what;
    std::vector<prepack::row> header, footer;
    double cost;
  };
  const cost_case cases[] = {
      {"body only", {}, {}, 5},
      {"header and body", {worded}, {}, 10},
      {"footer measured, then packed", {}, {worded}, 15},
  };
  for (const cost_case& c : cases) {
    const auto r =
        pack_table(*css::style::initial_style(), table_of({worded}, 2, {100}, c.header, c.footer), p.pi, room);
    EXPECT_EQ(r.cost, c.cost) << c.what;
  }
}

// ---- Cells ----

TEST(TableRows, CellsSplitAcrossAPageAndContinue) {
  const page p;
  // A cell holding 150 points in 100 points of room breaks; its row goes
  // on with the rest in a continuation row.
  const prepack::row r = test::trow({cell_with('A', {leaf(150)}), cell_with('B', {leaf(20)})});
  const auto first = pack_table(*css::style::initial_style(), table_of({r, sized_row(10)}, 0, {50, 50}), p.pi,
                                area{100, 0, 0, 100});
  const auto& rows = *grid_of(first).tbody;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].row_content.box_h, 100);
  const prepack::computed_table* rest = rest_of(first);
  ASSERT_NE(rest, nullptr);
  ASSERT_EQ(rest->computed_body->size(), 2u);
  const prepack::row& cont = rest->computed_body->front();
  EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::remaining>(cont.row_type));
  const prepack::cell0& a = test::cell0_of((*cont.row_content)[0]);
  EXPECT_EQ(a.cell_content.first->size(), 1u);
  EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::remaining>(a.cell_type));
  EXPECT_TRUE(test::cell0_of((*cont.row_content)[1]).cell_content.first->empty());
  const auto second = pack_table(*css::style::initial_style(), *rest, p.pi, area{100, 0, 0, 100});
  EXPECT_EQ(spans_of(grid_of(second).tbody), "100..50 50..40");
}

TEST(TableRows, ACellShortensABlockThatStaysWithTheNext) {
  // In a cell, a block that asks to stay with the next one, which must go
  // whole to the next page, is shortened so that the two stay together:
  // the cell reads that block's retry state even though nobody retries
  // the cell itself.
  const page p;
  const auto with_next = uninh([](auto& g) { g.mu_page_break_after = box::page_break::avoid; });
  const auto whole = uninh([](auto& g) { g.mu_page_break_inside = box::page_break::avoid; }, tall(50));
  const prepack::block a{bc::blocks{prepack::blocks(std::vector{leaf(40), leaf(40)})}, with_next};
  const prepack::row r = test::trow({cell_with('A', {a, prepack::block{bc::blocks{}, whole}})});
  const auto first = pack_table(*css::style::initial_style(), table_of({r}, 0), p.pi, area{100, 0, 0, 100});
  ASSERT_FALSE(std::holds_alternative<block::bcontent_res_alt::none>(first.res));
  EXPECT_EQ(spans_of(grid_of(first).tbody), "100..0");
  const prepack::computed_table* rest = rest_of(first);
  ASSERT_NE(rest, nullptr);
  const prepack::cell0& cont = test::cell0_of((*rest->computed_body->front().row_content)[0]);
  // Left for the next page: what remains of the shortened block, and the whole one.
  EXPECT_EQ(cont.cell_content.first->size(), 2u);
  const auto second = pack_table(*css::style::initial_style(), *rest, p.pi, area{100, 0, 0, 100});
  EXPECT_EQ(rest_of(second), nullptr);
}

TEST(TableRows, UnbreakableCellWaitsForTheNextPage) {
  const auto avoid = uninh([](auto& g) { g.mu_page_break_inside = box::page_break::avoid; });
  const prepack::row r = test::trow({cell_with('A', {leaf(150)}, 1, avoid)});
  const prepack::computed_table t = table_of({r}, 0);
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_table(*css::style::initial_style(), t, page(false).pi, area{100, 0, 0, 100}).res));
  // On an empty page it breaks all the same.
  EXPECT_NE(rest_of(pack_table(*css::style::initial_style(), t, page(true).pi, area{100, 0, 0, 100})), nullptr);
}

TEST(TableRows, VerticalAlignAndCellHeights) {
  const page p;
  auto valign = [](box::vertical_align_keyword k) {
    return styled([&](css::style::style& s) { s.vertical_align = k; });
  };
  using enum box::vertical_align_keyword;
  struct align_case {
    box::vertical_align_keyword k;
    double moved;
  };
  for (const align_case& c : {align_case{middle, 20}, align_case{bottom, 40}, align_case{top, 0}}) {
    const prepack::row r = test::trow({cell_with('A', {leaf(20)}, 1, valign(c.k)), cell_with('B', {leaf(60)})});
    const auto res = pack_table(*css::style::initial_style(), table_of({r}, 0, {50, 50}), p.pi, room);
    const auto& cells = cells_of(grid_of(res).tbody->front());
    const pack::box& a = cells[0].tablecell_content;
    EXPECT_EQ(a.box_h, 60);
    const auto& kids = *std::get<box_content_alt::boxes>(a.box_content).children;
    EXPECT_EQ(kids.at(0).box_y, 700 - c.moved) << int(c.k);
  }
  // A specified height wins over the content; a percentage has no base.
  const auto h100 = tall(100);
  const auto pct = styled([](css::style::style& s) { s.height = box::width_percent{50}; });
  const prepack::row r = test::trow({cell_with('A', {leaf(20)}, 1, h100), cell_with('B', {leaf(20)}, 1, pct)});
  const auto res = pack_table(*css::style::initial_style(), table_of({r}, 0, {50, 50}), p.pi, room);
  EXPECT_EQ(grid_of(res).tbody->front().row_content.box_h, 100);
  // Only 80 points of room: the row does not fit on a page with content.
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(
      pack_table(*css::style::initial_style(), table_of({r}, 0, {50, 50}), page(false).pi, area{80, 0, 0, 100}).res));
}

// The row's baseline is its lowest aligned base (y up); a higher aligned
// cell's content comes down onto it, and the cell grows by as much.
TEST(TableRows, BaselineAlignmentMovesCellsInPlace) {
  const auto at_top = styled([](css::style::style& s) { s.vertical_align = box::vertical_align_keyword::top; });
  const auto cell = [](double base, double bottom, const css::style::style_ptr& style = css::style::initial_style()) {
    cell_box c;
    c.cell_base = base;
    c.cell_bottom = bottom;
    c.cell_height = 30;
    c.box.box_style = style;
    pack::box kid;
    kid.box_y = 100;
    c.box.box_content = box_content_alt::boxes{pack::boxes(std::vector<pack::box>{kid})};
    return cell_res{cell_res_alt::cell{std::move(c)}};
  };
  struct after {
    double kid_y, height;
  };
  const std::optional<after> same = after{100, 30};
  struct row_case {
    const char* what;
    cell_results slots;
    std::optional<double> expected;
    std::vector<std::optional<after>> cells;  // none for a span slot
  };
  const std::vector<row_case> cases = {
      {"two aligned cells", {cell(80, 50), cell_res_alt::rowspan{}, cell(70, 60)}, 70,
       {after{90, 40}, std::nullopt, same}},
      {"a cell not aligned", {cell(80, 50), cell(60, 40, at_top), cell(70, 60)}, 70, {after{90, 40}, same, same}},
      {"no aligned cells", {cell(80, 50, at_top), cell(70, 45, at_top)}, 45, {same, same}},
      {"only span slots", {cell_res_alt::rowspan{}, cell_res_alt::colspan{}}, std::nullopt,
       {std::nullopt, std::nullopt}},
  };
  for (row_case c : cases) {
    EXPECT_EQ(align_row_baselines(c.slots), c.expected) << c.what;
    ASSERT_EQ(c.slots.size(), c.cells.size()) << c.what;
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      const auto* got = std::get_if<cell_res_alt::cell>(&c.slots[i]);
      ASSERT_EQ(got != nullptr, c.cells[i].has_value()) << c.what << " " << i;
      if (got == nullptr) continue;
      EXPECT_EQ(std::get<box_content_alt::boxes>(got->c.box.box_content).children->at(0).box_y, c.cells[i]->kid_y)
          << c.what << " " << i;
      EXPECT_EQ(got->c.cell_height, c.cells[i]->height) << c.what << " " << i;
    }
  }
}

TEST(TableRows, RightToLeftAndEmptyCells) {
  const page p;
  const auto rtl = inh([](auto& g) { g.mi_direction = box::direction::rtl; });
  std::vector<prepack::cell> five;
  for (char c : std::string("ABCDE")) five.push_back(cell_with(c, {leaf(10)}));
  const auto res = pack_table(*rtl, table_of({test::trow(five)}, 0, {10, 10, 10, 10, 10}), p.pi, room);
  const auto& cells = cells_of(grid_of(res).tbody->front());
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].tablecell_log_col_num, 1);
  EXPECT_EQ(cells[0].tablecell_content.box_x, 40);  // slot 5 comes first
  EXPECT_EQ(cells[3].tablecell_log_col_num, 4);
  EXPECT_EQ(cells[3].tablecell_content.box_x, 10);  // slot 2

  const auto bordered = test::with_borders(test::all_sides(test::bd(2)));
  const auto hide = inh([](auto& g) { g.mi_empty_cells = box::empty_cells::hide; }, bordered);
  const prepack::row r = test::trow({cell_with('A', {}, 1, hide), cell_with('B', {}, 1, bordered)});
  const auto shown = pack_table(*css::style::initial_style(), table_of({r}, 0, {50, 50}), p.pi, room);
  const auto& two = cells_of(grid_of(shown).tbody->front());
  EXPECT_EQ(two[0].tablecell_content.box_used_style.ptr()->used_borders.borders_border_top_width.value, 0);
  EXPECT_EQ(two[1].tablecell_content.box_used_style.ptr()->used_borders.borders_border_top_width.value, 2);
}

TEST(TableRows, CollapsedCellInsets) {
  const page p;
  const auto bordered = test::with_borders(test::all_sides(test::bd(4)));
  for (const bool collapse : {true, false}) {
    const auto table_style = collapse ? test::collapsing() : css::style::initial_style();
    const prepack::row r = test::trow({cell_with('A', {leaf(10)}, 1, bordered)});
    const auto res = pack_table(*table_style, table_of({r}, 0, {50}), p.pi, room);
    const pack::box& c = cells_of(grid_of(res).tbody->front())[0].tablecell_content;
    const auto& inner = std::get<box_content_alt::boxes>(c.box_content).children->at(0);
    EXPECT_EQ(inner.box_y, collapse ? 698 : 696);
    EXPECT_EQ(inner.box_x, collapse ? 2 : 4);
    EXPECT_EQ(c.box_x, collapse ? -2 : 0);
    EXPECT_EQ(c.box_w, collapse ? 54 : 50);
    EXPECT_EQ(c.box_y, collapse ? 702 : 700);
  }
}

// The content sits inside its cell's paddings at its column's width, on a
// packing that finds the cell's content style already made as on the first,
// and again after the kept styles are emptied: cells sharing a width but not
// their paddings, or their paddings but not a width, or their side paddings
// and width but not their top and bottom ones, each keep their own.
TEST(TableRows, CellPaddingsAndWidthsOnEveryPacking) {
  const page p;
  auto padded = [](char tag, double top, double right, double left, double bottom = 0) {
    prepack::cell c = cell_with(tag, {leaf(10)});
    prepack::cell0 v = test::cell0_of(c);
    v.cell_paddings.padding_top0 = top;
    v.cell_paddings.padding_bottom0 = bottom;
    v.cell_paddings.padding_right0 = right;
    v.cell_paddings.padding_left0 = left;
    return prepack::cell{prepack::cell_alt::cell{std::move(v)}};
  };
  struct expect {
    double x, y, w, h;
  };
  // E, in a row of its own, has A's side paddings and width.
  const std::vector<expect> want{{5, 697, 45, 13}, {50, 697, 50, 13}, {100, 697, 45, 13}, {155, 697, 25, 13},
                                 {5, 680, 45, 21}};
  const prepack::row r = test::trow(
      {padded('A', 3, 0, 5), padded('B', 3, 0, 0), padded('C', 3, 5, 0), padded('D', 3, 0, 5)});
  const prepack::row r2 = test::trow({padded('E', 7, 0, 5, 4)});
  for (int round = 0; round < 3; ++round) {
    if (round == 2) canon::reset();
    const auto res = pack_table(*css::style::initial_style(), table_of({r, r2}, 0, {50, 50, 50, 30}), p.pi, room);
    auto cells = cells_of(grid_of(res).tbody->front());
    const auto& second = cells_of(grid_of(res).tbody->at(1));
    cells.insert(cells.end(), second.begin(), second.end());
    ASSERT_EQ(cells.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", cell " << i);
      const auto& leaf_box = std::get<box_content_alt::boxes>(cells[i].tablecell_content.box_content).children->at(0);
      EXPECT_EQ(leaf_box.box_x, want[i].x);
      EXPECT_EQ(leaf_box.box_y, want[i].y);
      EXPECT_EQ(leaf_box.box_w, want[i].w);
      EXPECT_EQ(cells[i].tablecell_content.box_h, want[i].h);
    }
  }
}

// A cell or row box takes a recent making's used style when its inputs are
// equal to the bit; every record must still be the one
// make_explicit_used_style, the general way, gives for the box's own
// inputs: over neighbours that agree,
// that differ in one input (background layers too), or only by the sign of
// a zero padding, and again after the canonical tables start over (the row
// ends as it starts, so each packing's first cell meets the inputs the one
// before left). A second row, of the same cells, has layers of its own.
TEST(TableRows, CellAndRowBoxUsedStylesAreTheGeneralWaysRecords) {
  const page p;
  const auto transparent = css::color::color{css::color::computed::transparent{}};
  const auto red = test::rgb(1, 0, 0), blue = test::rgb(0, 0, 1);
  const box::borders thin = test::all_sides(test::bd(1)), thick = test::all_sides(test::bd(2)),
                     red_thin = test::all_sides(test::bd(1, box::line_style::solid, red));
  struct cell_case {
    char tag;
    box::borders borders;
    css::color::color background;
    double left_padding;
    bool layered = false;
  };
  const std::vector<prepack::bg> layered{prepack::bg_alt::no_bg_image{box::box_sizing::padding_box}};
  const cell_case cases[] = {
      {'A', thin, transparent, 0},  {'B', thin, transparent, 0}, {'L', thin, transparent, 0, true},
      {'C', thin, red, 0},          {'D', thin, red, 0},
      {'E', thick, red, 0},         {'F', red_thin, red, 0},     {'G', red_thin, red, 3},   {'H', red_thin, red, -0.0},
      {'I', red_thin, red, 0.0},    {'J', red_thin, blue, 0.0},  {'K', thin, transparent, 0},
  };
  std::vector<prepack::cell> row;
  for (const cell_case& c : cases) {
    prepack::cell0 v = test::cell0_of(cell_with(c.tag, {leaf(10)}));
    v.cell_borders = c.borders;
    v.cell_background_color = c.background;
    v.cell_paddings.padding_left0 = c.left_padding;
    if (c.layered) v.cell_sub_info = prepack::sub_info::make_cell_sub_info(1, 1, layered);
    row.push_back(prepack::cell_alt::cell{std::move(v)});
  }
  prepack::row layered_row = test::trow(row);
  layered_row.row_bg = layered;
  const prepack::computed_table t =
      table_of({test::trow(row), layered_row}, 0, std::vector<double>(std::size(cases), 10));
  for (int round = 0; round < 3; ++round) {
    if (round == 2) canon::reset();
    const auto res = pack_table(*css::style::initial_style(), t, p.pi, room);
    const auto& packed_rows = *grid_of(res).tbody;
    ASSERT_EQ(packed_rows.size(), 2u);
    for (std::size_t r = 0; r < packed_rows.size(); ++r) {
      const rowbox& packed_row = packed_rows[r];
      EXPECT_EQ(packed_row.row_content.box_used_style.ptr(),
                used_style::make_explicit_used_style(box::borders{}, transparent, r == 0 ? std::vector<prepack::bg>{}
                                                                                         : layered,
                                                     0, 0, 0, 0))
          << "round " << round << ", row " << r << "'s box";
      const auto& cells = cells_of(packed_row);
      ASSERT_EQ(cells.size(), std::size(cases));
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const cell_case& c = cases[i];
        const auto general = used_style::make_explicit_used_style(
            c.borders, c.background, c.layered ? layered : std::vector<prepack::bg>{}, 0, 0, 0, c.left_padding);
        EXPECT_EQ(cells[i].tablecell_content.box_used_style.ptr(), general)
            << "round " << round << ", row " << r << ", cell " << c.tag;
      }
    }
  }
}

// ---- Cells spanning rows ----

TEST(TableSpans, SpanCrossingABreakUnderRepeatedHeaderAndFooter) {
  const page p;
  // A spans rows 1 to 3 beside B, C, D; each row 30 high; room for two.
  const std::vector<prepack::row> body{
      test::trow({cell_with('A', {leaf(10)}, 3), cell_with('B', {})}, tall(30)),
      test::trow({spanned(2), cell_with('C', {})}, tall(30)),
      test::trow({spanned(1), cell_with('D', {})}, tall(30)),
  };
  const prepack::computed_table t = table_of(body, 2, {50, 50}, {sized_row(10, 2)}, {sized_row(10, 2)});
  const area a{700, 700 - 2 - 10 - 2 - 30 - 2 - 30 - 2 - 10 - 2 - 5, 0, 100};
  const auto first = pack_table(*css::style::initial_style(), t, p.pi, a);
  const auto& rows = *grid_of(first).tbody;
  ASSERT_EQ(rows.size(), 2u);
  // A stands once, in row 1, over both rows and the spacing between.
  const auto& r1 = cells_of(rows[0]);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[0].tablecell_colspan, 1);
  EXPECT_EQ(r1[0].tablecell_content.box_h, 62);
  EXPECT_EQ(cells_of(rows[1]).size(), 1u);
  // Row 3 continues A for its last row.
  const prepack::computed_table* rest = rest_of(first);
  ASSERT_NE(rest, nullptr);
  ASSERT_EQ(rest->computed_body->size(), 1u);
  const prepack::cell0& cont = test::cell0_of(rest->computed_body->front().row_content->front());
  EXPECT_EQ(cont.cell_content.second, std::optional<std::int64_t>('A'));
  EXPECT_EQ(cells::cell_rowspan(cont), 1);
  EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::remaining>(cont.cell_type));
  EXPECT_TRUE(cont.cell_content.first->empty());  // all of A's content was placed
  const auto second = pack_table(*css::style::initial_style(), *rest, p.pi, a);
  EXPECT_EQ(grid_of(second).thead->size(), 1u);
  EXPECT_EQ(grid_of(second).tfoot->size(), 1u);
  const auto& last = cells_of(grid_of(second).tbody->front());
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(test::cell0_of((*rest->computed_body->front().row_content)[1]).cell_content.second,
            std::optional<std::int64_t>('D'));
}

TEST(TableSpans, PendingCellOperationsCheckTheirColumns) {
  cell_box c;
  c.ltr_col_num = 3;
  c.last_row_num = 2;
  c.original_cell = test::cell0_of(test::tcell('A'));
  cell_results two{cell_res_alt::colspan{}, cell_res_alt::colspan{}};
  EXPECT_EQ(test_support::raised_by([&] { get_due_rowspan_cells(2, two, {c}); }), "get_due_rowspan_cells: failed");
  EXPECT_EQ(test_support::raised_by([&] { get_rowspan_cells({c}, two); }), "get_rowspan_cells: failed");
  // Not due yet: nothing is looked up.
  EXPECT_EQ(get_due_rowspan_cells(1, two, {c}).second.size(), 1u);
  EXPECT_EQ(add_span_height({c, c}, 32)[1].accum_span_height, 32);
}

// The row height read in place stands for the cut slot list the row's
// box is built from: cells standing in for rowspan slots and for cells, a
// later pending cell over an earlier one, spans covering two columns, and
// the row's minimum height.
TEST(TableSpans, RowHeightInPlaceAgreesWithTheCutSlots) {
  const auto cell_at = [](std::int64_t col, double height, double accum = 0, std::int64_t colspan = 1) {
    cell_box c;
    c.ltr_col_num = col;
    c.cell_height = height;
    c.accum_span_height = accum;
    c.original_cell = test::cell0_of(test::tcell('A', colspan));
    return c;
  };
  const auto slot = [](const cell_box& c) { return cell_res{cell_res_alt::cell{c}}; };
  const cell_res spanned = cell_res_alt::rowspan{};
  struct row_case {
    const char* what;
    cell_results slots;
    pending_cells pending;
    double min_height;
    double expected;
  };
  const std::vector<row_case> cases = {
      {"no pending cells", {slot(cell_at(1, 20)), spanned, slot(cell_at(3, 10))}, {}, 0, 20},
      {"a pending cell in a rowspan slot", {slot(cell_at(1, 20)), spanned, slot(cell_at(3, 10))},
       {cell_at(2, 50, 12)}, 0, 38},
      {"a pending cell over a real cell", {slot(cell_at(1, 20)), spanned, slot(cell_at(3, 10))},
       {cell_at(1, 5)}, 0, 10},
      {"the later of two in one slot", {slot(cell_at(1, 20)), spanned, slot(cell_at(3, 10))},
       {cell_at(2, 90), cell_at(2, 30)}, 0, 30},
      {"a two-column span", {slot(cell_at(1, 20, 0, 2)), cell_res_alt::colspan{}, spanned},
       {cell_at(3, 44, 4)}, 0, 40},
      {"the minimum height", {slot(cell_at(1, 20)), spanned}, {cell_at(2, 30)}, 60, 60},
      {"a span height over the cell's own", {slot(cell_at(1, 20)), spanned}, {cell_at(2, 30, 45)}, -5, 20},
  };
  for (const row_case& c : cases) {
    EXPECT_EQ(row_height(c.min_height, get_rowspan_cells(c.pending, c.slots)), c.expected) << c.what;
    EXPECT_EQ(row_height_with(c.min_height, c.slots, c.pending), c.expected) << c.what;
  }
  // A pending cell outside the row, or one whose span overlaps the next
  // cell, fails both ways alike.
  const cell_results two{slot(cell_at(1, 20)), slot(cell_at(2, 10))};
  const std::vector<std::pair<cell_box, const char*>> faults = {
      {cell_at(3, 10), "get_rowspan_cells: failed"},
      {cell_at(0, 10), "get_rowspan_cells: failed"},
      {cell_at(1, 10, 0, 2), "total_cols: Count0 != ColN - 1"},
  };
  for (const auto& [pending, message] : faults) {
    EXPECT_EQ(test_support::raised_by([&] { row_height(0, get_rowspan_cells({pending}, two)); }), message);
    EXPECT_EQ(test_support::raised_by([&] { row_height_with(0, two, {pending}); }), message);
  }
}

// ---- Collapsed border boxes ----

TEST(TableBorderBoxes, SharedEdgesAreDrawnOnce) {
  const auto black = test::bd(1);
  const auto red = test::bd(3, box::line_style::solid, test::rgb(1, 0, 0));
  auto row_of = [](const box::border& top, const box::border& bottom) {
    box::borders b = test::all_sides(test::bd(1));
    b.borders_border_top_color = top.border_color;
    b.borders_border_top_width = top.border_width;
    b.borders_border_bottom_color = bottom.border_color;
    b.borders_border_bottom_width = bottom.border_width;
    return std::vector<border_box>(2, border_box{0, 0, 0, 0, b});
  };
  auto transparent_bottom = [](const border_box& b) {
    return css::color::is_transparent(b.collapsed_borders.borders_border_bottom_color);
  };
  auto transparent_top = [](const border_box& b) {
    return css::color::is_transparent(b.collapsed_borders.borders_border_top_color);
  };
  {
    const auto out = join_row_borders({row_of(black, black), row_of(red, black)});
    EXPECT_TRUE(transparent_bottom((*out[0])[0]));
    EXPECT_FALSE(transparent_top((*out[1])[1]));
    EXPECT_FALSE(transparent_top((*out[0])[0]));  // the first row keeps its top
    EXPECT_FALSE(transparent_bottom((*out[1])[0]));  // the last its bottom
  }
  {
    const auto out = join_row_borders({row_of(black, red), row_of(black, black)});
    EXPECT_FALSE(transparent_bottom((*out[0])[0]));
    EXPECT_TRUE(transparent_top((*out[1])[0]));
  }
}

// Fixing a row's borders keeps the canonical record of the fixed value; the
// last few records are kept by value. A column of rows is fixed, and each
// value checked, to the sign of every zero width, against the general way
// (the same edges turned transparent, then canonical_borders) worked out
// first: over equal and unequal neighbours and edges of zero width of either
// sign, and again, signs swapped, after the canonical tables start over, when
// the first value stored for a zero decides which one the records hold.
TEST(TableBorderBoxes, FixedBordersAreTheGeneralWaysValues) {
  namespace bcol = border_collapse;
  const box::borders plain = test::all_sides(test::bd(1));
  const auto zero_top = [&](double z) {
    box::borders b = plain;
    b.borders_border_top_width.value = z;
    return b;
  };
  box::borders red = test::all_sides(test::bd(3, box::line_style::solid, test::rgb(1, 0, 0)));
  const std::vector<std::vector<box::borders>> rounds = {
      {plain, zero_top(0.0), plain, red, plain, zero_top(-0.0), plain, plain},
      {plain, zero_top(-0.0), plain, red, plain, zero_top(0.0), plain, plain},
  };
  const auto transparent = css::color::color{css::color::computed::transparent{}};
  const auto widths_of = [](const box::borders& b) {
    return std::array<bool, 4>{std::signbit(b.borders_border_top_width.value),
                               std::signbit(b.borders_border_bottom_width.value),
                               std::signbit(b.borders_border_left_width.value),
                               std::signbit(b.borders_border_right_width.value)};
  };
  for (std::size_t round = 0; round < rounds.size(); ++round) {
    canon::reset();
    const std::vector<box::borders>& in = rounds[round];
    std::vector<box::borders> want;
    for (std::size_t i = 0; i < in.size(); ++i) {
      box::borders b = in[i];
      bool changed = false;
      if (i > 0 && !css::color::is_transparent(want.back().borders_border_bottom_color)) {
        b.borders_border_top_color = transparent;
        changed = true;
      }
      if (i + 1 < in.size()) {
        const box::border lower = bcol::side(in[i + 1], bcol::which::top);
        if (bcol::stronger_border(bcol::side(b, bcol::which::bottom), lower) == lower) {
          b.borders_border_bottom_color = transparent;
          changed = true;
        }
      }
      want.push_back(changed ? *used_style::canonical_borders(b) : b);
    }
    std::vector<std::vector<border_box>> rows;
    for (const box::borders& b : in) rows.push_back({border_box{0, 0, 0, 0, b}});
    const auto out = join_row_borders(std::move(rows));
    ASSERT_EQ(out.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const box::borders& got = (*out[i])[0].collapsed_borders;
      EXPECT_EQ(got, want[i]) << "round " << round << ", row " << i;
      EXPECT_EQ(widths_of(got), widths_of(want[i])) << "round " << round << ", row " << i << ": signs of the widths";
    }
  }
}

TEST(TableBorderBoxes, GeometryAndSpans) {
  const auto s = test::with_borders(test::all_sides(test::bd(4)));
  const prepack::cells slots(std::vector<prepack::cell>{prepack::cell_alt::rowspan{s, *s->borders, 1, 2},
                                                        test::tcell('A', 1, 2, s)});
  const area start{100, 0, 0, 200};
  const auto mid = get_border_boxes(2, 30, false, {50, 50}, start, slots);
  ASSERT_EQ(mid.size(), 2u);
  EXPECT_EQ(mid[0].border_box_x, 0);
  EXPECT_EQ(mid[0].border_box_y, 102);
  EXPECT_EQ(mid[0].border_box_w, 54);
  EXPECT_EQ(mid[0].border_box_h, 34);
  EXPECT_EQ(mid[1].border_box_x, 52);
  EXPECT_EQ(mid[0].collapsed_borders.borders_border_top_style, box::line_style::hidden);
  EXPECT_EQ(mid[0].collapsed_borders.borders_border_bottom_style, box::line_style::hidden);
  EXPECT_EQ(mid[1].collapsed_borders.borders_border_top_style, box::line_style::solid);
  EXPECT_EQ(mid[1].collapsed_borders.borders_border_bottom_style, box::line_style::hidden);
  // The last row of a fragment shows the bottoms of the cells cut there.
  const auto last = get_border_boxes(2, 30, true, {50, 50}, start, slots);
  EXPECT_EQ(last[0].collapsed_borders.borders_border_bottom_style, box::line_style::solid);
  EXPECT_EQ(last[1].collapsed_borders.borders_border_bottom_style, box::line_style::solid);
  EXPECT_EQ(test_support::raised_by([&] { get_border_boxes(2, 30, false, {50}, start, slots); }),
            "get_border_boxes: no column width.");
}

// ---- Captions ----

prepack::block caption(double h, box::caption_page when) {
  return prepack::block{bc::blocks{}, inh([&](auto& g) { g.mi_caption_page = when; }, tall(h))};
}

prepack::block table_block(const prepack::computed_table& t) {
  return prepack::block{bc::computed_table{t}, css::style::initial_style(),
                        prepack::element_origin_alt::table_anonymous_wrapper{}};
}

block::packed<block::bcontent_res> wrap(const page& p, const table_captions::wrapper& w,
                                        const area& a = area{700, 100, 0, 100}) {
  return table_captions::pack_table_wrapper(used_style::zero_used_style(), box::direction::ltr, std::nullopt, w, p.pi,
                                            margin_collapsing::initial_gap, margin_collapsing::initial_gap,
                                            areas::from_area(a));
}

const std::vector<pack::box>& wrapper_boxes(const block::packed<block::bcontent_res>& r) {
  return *std::get<box_content_alt::table_anony_box>(std::get<block::bcontent_res_alt::packed_main>(r.res).content)
              .children;
}

TEST(TableCaptions, CaptionsRepeatByTheirPageSetting) {
  const test::with_table_stages installed;
  const page p;
  using enum box::caption_page;
  const table_captions::wrapper w{100,
                                  std::vector<prepack::block>{caption(30, all_pages), caption(20, following)},
                                  std::vector<prepack::block>{table_block(table_of(std::vector(60, sized_row(21))))},
                                  std::vector<prepack::block>{caption(30, first)},
                                  true};
  // Page 1: the all-pages caption above, the first-page caption below,
  // directly under the last row that fits above it.
  const auto one = wrap(p, w);
  const auto& boxes1 = wrapper_boxes(one);
  ASSERT_EQ(boxes1.size(), 3u);
  EXPECT_EQ(boxes1[0].box_y, 700);
  EXPECT_EQ(boxes1[1].box_y, 670);
  EXPECT_EQ(boxes1[2].box_y, boxes1[1].box_y - boxes1[1].box_h);
  EXPECT_GE(boxes1[2].box_y - 30, 100);
  EXPECT_LT(boxes1[2].box_y - 30 - 23, 100);  // no room for one more row
  const auto* rest = std::get_if<block::remaining<prepack::bcontent>>(
      &std::get<block::bcontent_res_alt::packed_main>(one.res).rest);
  ASSERT_NE(rest, nullptr);
  const auto& next = std::get<bc::computed_table_anony_box>(rest->rest);
  EXPECT_FALSE(next.first_fragment);

  // Page 2: both top captions, the all-pages one as a repeated copy; the
  // first-page caption is gone.
  const auto two = wrap(p, table_captions::wrapper{next.table_width, next.caption_tops, next.table_blocks,
                                                   next.caption_bottoms, next.first_fragment});
  const auto& boxes2 = wrapper_boxes(two);
  ASSERT_EQ(boxes2.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::repeating>(boxes2[0].box_type));
  EXPECT_EQ(boxes2[1].box_y, 670);
  EXPECT_EQ(boxes2[1].box_h, 20);
}

TEST(TableCaptions, CaptionsThatCannotGoWithTheTable) {
  const test::with_table_stages installed;
  using enum box::caption_page;
  // 200 points of captions in 150 points of room.
  const table_captions::wrapper w{100, std::vector<prepack::block>{caption(100, all_pages)},
                                  std::vector<prepack::block>{table_block(table_of({sized_row(80), sized_row(80)}))},
                                  std::vector<prepack::block>{caption(100, all_pages)}, true};
  const area a{700, 550, 0, 100};
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(wrap(page(false), w, a).res));
  // On an empty page the captions become plain blocks around the table,
  // and nothing is repeated after it.
  const auto r = wrap(page(true), w, a);
  const auto& m = std::get<block::bcontent_res_alt::packed_main>(r.res);
  const auto& next = std::get<bc::computed_table_anony_box>(std::get<block::remaining<prepack::bcontent>>(m.rest).rest);
  EXPECT_TRUE(next.caption_tops->empty());
  EXPECT_TRUE(next.caption_bottoms->empty());
  EXPECT_EQ(wrapper_boxes(r).size(), 1u);  // the top caption: no room for a row below it
  EXPECT_EQ(next.table_blocks->size(), 2u);  // the rest of the table, then the bottom caption
}

TEST(TableCaptions, CaptionSelection) {
  using enum box::caption_page;
  const std::vector<prepack::block> caps{caption(1, first), caption(2, following), caption(3, all_pages)};
  auto heights = [](const std::vector<prepack::block>& list) {
    std::string out;
    for (const auto& b : list) out += std::to_string(int(std::get<box::width_length>(b.block_style->height).value));
    return out;
  };
  EXPECT_EQ(heights(table_captions::captions_for_fragment(caps, true)), "13");
  EXPECT_EQ(heights(table_captions::captions_for_fragment(caps, false)), "23");
  auto repeated = [](const std::vector<prepack::block>& list) {
    std::string out;
    for (const auto& b : list)
      out += std::holds_alternative<prepack::element_type_alt::repeating>(b.block_type) ? 'R' : '-';
    return out;
  };
  EXPECT_EQ(repeated(table_captions::repeat_captions(true, caps)), "--R");
  EXPECT_EQ(repeated(table_captions::repeat_captions(false, caps)), "-RR");
}

// ---- Long tables ----

// CPU time of this thread: wall time on a shared machine says more about
// the other processes than about the table.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Packs `t` into `a` page after page until nothing remains, handing each
// page's grid to `page_done`; the number of pages.
template <class F>
int pack_pages(const prepack::computed_table& t, const page_info& pi, const area& a, F&& page_done) {
  prepack::computed_table cur = t;
  for (int pages = 1;; ++pages) {
    const auto r = pack_table(*css::style::initial_style(), cur, pi, a);
    page_done(grid_of(r));
    const prepack::computed_table* rest = rest_of(r);
    if (rest == nullptr) return pages;
    if (pages > 100000) {
      ADD_FAILURE() << "no end after " << pages << " pages";
      return pages;
    }
    cur = *rest;
  }
}

TEST(LongTables, EveryRowLandsOnceInOrderUnderRepeatedHeaderAndFooter) {
  const test::with_table_stages installed;
  const page p;
  // 148 rows of 12 to 28 points, each with its own style so that its row
  // box can be told apart; in column 1 a cell spanning three rows starts
  // every fourth row, and row 51 holds 1200 points that run over pages.
  std::vector<prepack::row> body;
  std::vector<const css::style::style*> order;
  int spanning = 0;
  for (int i = 0; i < 148; ++i) {
    std::vector<prepack::cell> cells;
    if (i % 4 == 0) {
      cells.push_back(cell_with('S', {leaf(5)}, 3));
      ++spanning;
    } else if (i % 4 == 1 || i % 4 == 2) {
      cells.push_back(spanned(3 - i % 4));
    } else {
      cells.push_back(cell_with('a', {}));
    }
    std::vector<prepack::block> tall_content;
    if (i == 51) tall_content.assign(30, leaf(40));
    cells.push_back(cell_with('b', std::move(tall_content)));
    cells.push_back(cell_with('c', {}));
    body.push_back(test::trow(std::move(cells), tall(12 + (i % 5) * 4)));
    order.push_back(body.back().row_style.ptr().get());
  }
  const prepack::computed_table t = table_of(body, 2, {100, 100, 100}, {sized_row(10, 3)}, {sized_row(10, 3)});

  std::vector<const css::style::style*> seen;
  int span_contents = 0;
  const int pages = pack_pages(t, p.pi, room, [&](const tablebox& g) {
    EXPECT_EQ(g.thead->size(), 1u);
    EXPECT_EQ(g.tfoot->size(), 1u);
    const rowboxes& rows = g.tbody;
    ASSERT_FALSE(rows->empty());
    for (const rowbox& r : *rows) {
      const auto* s = r.row_content.box_style.ptr().get();
      // A row cut by the break goes on in a continuation row of its own.
      if (std::holds_alternative<prepack::element_type_alt::remaining>(r.row_content.box_type))
        EXPECT_TRUE(!seen.empty() && seen.back() == s);
      else
        seen.push_back(s);
    }
    // In every column the cells tile the fragment's rows from the first
    // row's top to the last row's bottom, spacing between: no slot is
    // lost and none is covered twice.
    const double top = double(rows->front().row_content.box_y);
    const double bottom = double(rows->back().row_content.box_y - rows->back().row_content.box_h);
    for (std::int64_t col = 1; col <= 3; ++col) {
      std::vector<std::pair<double, double>> extents;
      for (const rowbox& r : *rows)
        for (const tablecellbox& c : cells_of(r)) {
          if (c.tablecell_log_col_num != col) continue;
          extents.emplace_back(double(c.tablecell_content.box_y),
                               double(c.tablecell_content.box_y - c.tablecell_content.box_h));
          if (col == 1) {
            const auto* kids = std::get_if<box_content_alt::boxes>(&c.tablecell_content.box_content);
            if (kids != nullptr && !kids->children->empty()) ++span_contents;
          }
        }
      std::sort(extents.begin(), extents.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      ASSERT_FALSE(extents.empty()) << "column " << col;
      EXPECT_EQ(extents.front().first, top) << "column " << col;
      EXPECT_EQ(extents.back().second, bottom) << "column " << col;
      for (std::size_t i = 1; i < extents.size(); ++i)
        EXPECT_EQ(extents[i].first, extents[i - 1].second - 2) << "column " << col << " cell " << i;
    }
  });
  EXPECT_GT(pages, 5);
  EXPECT_EQ(seen, order);
  // Column 1's content is only in the spanning cells and in their
  // continuations never again.
  EXPECT_EQ(span_contents, spanning);
}

TEST(LongTables, PagesCostTheirOwnRows) {
  // 20,000 rows, one a page: handing each page the rest as a fresh list
  // would copy some 200 million rows; shared, the run is linear.
  const page p;
  const prepack::computed_table t =
      table_of(std::vector<prepack::row>(20000, sized_row(400, 2)), 2, {50, 50}, {sized_row(10, 2)},
               {sized_row(10, 2)});
  // After a page the rest holds the very rows of the input beyond the one
  // the break rebuilt, not copies of them.
  const auto first = pack_table(*css::style::initial_style(), t, p.pi, room);
  const prepack::computed_table* rest = rest_of(first);
  ASSERT_NE(rest, nullptr);
  ASSERT_EQ(rest->computed_body->size(), 19999u);
  EXPECT_EQ(&(*rest->computed_body)[1], &(*t.computed_body)[2]);

  const double start = thread_seconds();
  std::size_t rows = 0;
  const int pages = pack_pages(t, p.pi, room, [&](const tablebox& g) { rows += g.tbody->size(); });
  const double spent = thread_seconds() - start;
  EXPECT_EQ(pages, 20000);
  EXPECT_EQ(rows, 20000u);
  // About 2 s in a release build on a loaded machine (18 s under the
  // sanitizers); copying the rest per page would take minutes.
  EXPECT_LT(spent, 8.0 * test_support::time_bound_scale) << pages << " pages";
}

// ---- Safety ----

// `depth` tables, each the only cell content of the one around it.
prepack::computed_table nested(int depth, const prepack::block& innermost) {
  prepack::computed_table t = table_of({test::trow({cell_with('A', {innermost})})}, 2, {100});
  for (int i = 1; i < depth; ++i) t = table_of({test::trow({cell_with('A', {table_block(t)})})}, 2, {100});
  return t;
}

TEST(TableRows, ShorterCellAreas) {
  struct step_case {
    double a, font_size, next;
  };
  for (const step_case& c : {step_case{500, 12, 488}, step_case{488, 12, 476}, step_case{500, 30, 480},
                             step_case{4000, 30, 3979}, step_case{10, 12, -2}})
    EXPECT_EQ(shorter_cell_area(c.a, c.font_size), c.next) << c.a << " " << c.font_size;
}

TEST(TableSafety, NestedUnbreakableContentPacksQuickly) {
  const test::with_table_stages installed;
  // Content that must not break, taller than the page, ten tables deep.
  const auto keep = uninh([](auto& g) { g.mu_page_break_inside = box::page_break::avoid; }, tall(2000));
  const prepack::computed_table t = nested(10, prepack::block{bc::blocks{}, keep});
  const auto start = std::chrono::steady_clock::now();
  const auto r = pack_table(*css::style::initial_style(), t, page(true).pi, room);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(std::holds_alternative<block::bcontent_res_alt::none>(r.res));
  EXPECT_LT(seconds, 5.0);
}

TEST(TableSafety, DeepNestingAndNegativeWidths) {
  const test::with_table_stages installed;
  const auto deep = pack_table(*css::style::initial_style(), nested(512, leaf(10)), page(true).pi, room);
  EXPECT_EQ(grid_of(deep).tbody->size(), 1u);
  // Fixed layouts may leave a negative column: it packs, without NaN.
  const prepack::row r = test::trow({cell_with('A', {leaf(10)}), cell_with('B', {leaf(10)}), cell_with('C', {})});
  const auto neg = pack_table(*css::style::initial_style(), table_of({r}, 2, {-50, 250, 0}), page(true).pi, room);
  for (const tablecellbox& c : cells_of(grid_of(neg).tbody->front())) {
    EXPECT_FALSE(std::isnan(double(c.tablecell_content.box_x)));
    EXPECT_FALSE(std::isnan(double(c.tablecell_content.box_h)));
  }
}

}  // namespace
}  // namespace zelvar::pack::table
