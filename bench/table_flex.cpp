// bench-libs: zelvar_pack_flex zelvar_pack_table zelvar_test_log
// bench-sources: tests/support/kept_log.cpp
// Tables and flex containers packed page after page into A4 body areas: a
// long table with a header, a footer and a cell spanning two rows every 50
// rows; the column widths of a very wide table; ten tables nested in each
// other's cells, each cell spanning two rows, across pages; a column of
// many items and a wrapping row of many items. The aim is a 10,000-row
// table in under a second on one core, twice the rows in at most 2.2
// times that, and 50,000 flex items a second.
#include <benchmark/benchmark.h>

#include "pack/block/blocks.h"
#include "pack/block/stages.h"
#include "pack/flex/col.h"
#include "pack/flex/flex_stages.h"
#include "pack/table/compute_table_minmax.h"
#include "pack/table/table.h"
#include "pack/table/table_stages.h"
#include "support/kept_log.h"

namespace {

using namespace zelvar;
using namespace zelvar::pack;
namespace bc = prepack::bcontent_alt;
namespace box = css::box;

// Drives the table, flex and block packers the way a paginating caller does: the input is built
// once, then packed into this same body area over and over, with the remainder returned by one
// call becoming the input of the next until nothing is left. table_widths is the exception, timing
// the computation of column widths without packing a page. long_table and nested_tables hand over
// tables whose column widths are already set, so their benchmarks leave that computation out.
// Benchmarks whose content goes through block layout into tables or flex rows must first hold a
// with_stages object.
const areas::area body{770, 50, 0, 500};

css::style::style_ptr tall(double h) {
  // Works on a copy, since the initial style is shared and must keep its own height.
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->height = box::width_length{h};
  return s;
}

prepack::cell cell(std::int64_t rowspan) {
  // Made once and shared by all cells, so building a large table does not allocate a style per
  // cell.
  static const css::style::style_ptr twelve = tall(12);
  prepack::cell0 c;
  // One empty block with a height of 12 points gives the cell its size without any text to lay
  // out.
  c.cell_content.first = std::vector{prepack::block{bc::blocks{}, twelve}};
  c.cell_style = css::style::initial_style();
  c.cell_borders = *c.cell_style->borders;
  // The span record is set only for cells covering several rows; its second value is the number of
  // rows.
  if (rowspan > 1) c.cell_sub_info = prepack::cell_sub_info_alt::cell_sub_info{1, rowspan, {}};
  return prepack::cell_alt::cell{std::move(c)};
}

prepack::row row(std::vector<prepack::cell> cells) {
  prepack::row r;
  r.row_content = std::move(cells);
  r.row_style = css::style::initial_style();
  return r;
}

prepack::computed_table long_table(int rows) {
  const auto s = css::style::initial_style();
  std::vector<prepack::row> body_rows;
  body_rows.reserve(std::size_t(rows));
  for (int i = 0; i < rows; ++i) {
    // The second condition keeps a span from starting in the last row, where no row follows to
    // hold its other half. With 51 rows, row 50 is therefore a plain row.
    if (i % 50 == 0 && i + 1 < rows)
      body_rows.push_back(row({cell(2), cell(1), cell(1), cell(1)}));
    else if (i % 50 == 1)
      body_rows.push_back(row({prepack::cell_alt::rowspan{s, *s->borders, 1, 1}, cell(1), cell(1), cell(1)}));
    else
      body_rows.push_back(row({cell(1), cell(1), cell(1), cell(1)}));
  }
  prepack::computed_table t;
  t.table_used_style = decltype(t.table_used_style)::make(used_style::zero_used_style());
  t.table_used_cellspacing = box::cellspacing{2, 2};
  t.computed_header = std::vector{row({cell(1), cell(1), cell(1), cell(1)})};
  t.computed_footer = std::vector{row({cell(1), cell(1), cell(1), cell(1)})};
  t.computed_body = std::move(body_rows);
  // Four columns of 120 points, 480 in all; set here because pack_table is called directly on the
  // computed table.
  t.column_widths.assign(4, 120);
  return t;
}

// The page holds its own copy of the log handle; callers keep the kept_log in the same scope as
// the page.
page_info page(const test::kept_log& log) {
  general g;
  g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
  g.body_area = body;
  page_info pi;
  pi.general = g;
  return pi;
}

void table_rows(benchmark::State& state) {
  const test::kept_log log;
  const page_info pi = page(log);
  const prepack::computed_table t = long_table(int(state.range(0)));
  for (auto _ : state) {
    // Each iteration starts from a fresh copy, as the page loop overwrites cur with what remains.
    // The copy is part of the measured time.
    prepack::computed_table cur = t;
    int pages = 0;
    for (;;) {
      const table::table_result r = table::pack_table(*css::style::initial_style(), cur, pi, body);
      ++pages;
      // std::get throws if the packer returns any other alternative, so a page that was not packed
      // cannot be counted as finished.
      const auto& m = std::get<block::bcontent_res_alt::packed_main>(r.res);
      const auto* rest = std::get_if<block::remaining<prepack::bcontent>>(&m.rest);
      // No remainder means the page just packed was the last one.
      if (rest == nullptr) break;
      cur = *std::get<bc::computed_table>(rest->rest).value;
    }
    benchmark::DoNotOptimize(pages);
  }
  // Counts body rows only, so the rate leaves out the header and footer.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(table_rows)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Block layout calls back into tables and flex for nested content.
struct with_stages {
  stages::registry before;
  with_stages() {
    // Starts from the stages already installed and adds to them, so those registered earlier stay
    // available.
    stages::registry r = stages::stages();
    table_stages::add_table_stages(r);
    flex_stages::add_flex_stages(r);
    // set_stages returns the registry it replaces, which the destructor puts back, also when a
    // benchmark returns early.
    before = stages::set_stages(r);
  }
  ~with_stages() { stages::set_stages(before); }
  // A copy would restore the old registry a second time, possibly while the other object still
  // needs the new one.
  with_stages(const with_stages&) = delete;
  with_stages& operator=(const with_stages&) = delete;
};

void table_widths(benchmark::State& state) {
  const auto s = css::style::initial_style();
  const std::size_t columns = std::size_t(state.range(0));
  // Twenty equal rows, so 1,000 columns make 20,000 cells.
  std::vector<prepack::row> rows(20, row(std::vector<prepack::cell>(columns, cell(1))));
  prepack::rowgroup g;
  g.rowgroup_content = std::move(rows);
  g.rowgroup_style = s;
  prepack::table t;
  t.body = std::vector{std::move(g)};
  // Every cell wants 20 to 80 points; 500 points are shared among them.
  const auto_table_layout::cell_measure measure = [](const prepack::cell0&, double) { return std::pair(20.0, 80.0); };
  for (auto _ : state) {
    const prepack::computed_table ct = compute_table_minmax::compute_table(std::nullopt, s, {}, t, 500, 500, 500, measure);
    benchmark::DoNotOptimize(ct.column_widths.data());
  }
  // Items are columns here, not cells.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(table_widths)->Arg(1000)->Unit(benchmark::kMillisecond);

// `depth` tables, each in the first cell of the one around it, a cell that
// spans two rows; the innermost holds 2,000 points of blocks, so every
// level breaks on every page.
prepack::computed_table nested_tables(int depth) {
  static const css::style::style_ptr fifty = tall(50);
  const auto s = css::style::initial_style();
  // 40 blocks of 50 points make the 2,000 points.
  std::vector<prepack::block> content(40, prepack::block{bc::blocks{}, fifty});
  prepack::computed_table t;
  // Builds from the inside out: the first pass wraps the plain blocks, each later pass wraps the
  // table made before it, and the last one made is the outermost, which is returned.
  for (int i = 0; i < depth; ++i) {
    prepack::cell0 c;
    // Leaves content moved from; the end of the pass assigns it a new value before the next pass
    // reads it.
    c.cell_content.first = std::move(content);
    c.cell_style = s;
    c.cell_borders = *s->borders;
    c.cell_sub_info = prepack::cell_sub_info_alt::cell_sub_info{1, 2, {}};
    t = prepack::computed_table{};
    t.table_used_style = decltype(t.table_used_style)::make(used_style::zero_used_style());
    t.table_used_cellspacing = box::cellspacing{2, 2};
    // The second row needs the placeholder in its first column, because the cell above covers two
    // rows.
    t.computed_body = std::vector{row({prepack::cell_alt::cell{std::move(c)}, cell(1)}),
                                  row({prepack::cell_alt::rowspan{s, *s->borders, 1, 1}, cell(1)})};
    t.column_widths = {300, 100};
    content = std::vector{prepack::block{bc::computed_table{t}, s, prepack::element_origin_alt::table_anonymous_wrapper{}}};
  }
  return t;
}

void table_nested(benchmark::State& state) {
  const test::kept_log log;
  // Must exist before the first pack_table call, since the cells hold blocks that contain tables.
  const with_stages installed;
  const page_info pi = page(log);
  const prepack::computed_table t = nested_tables(int(state.range(0)));
  int pages = 0;
  for (auto _ : state) {
    prepack::computed_table cur = t;
    // Starts at 1 and goes up only when another page is needed, so at the break it equals the
    // number of pages packed.
    for (pages = 1;; ++pages) {
      const table::table_result r = table::pack_table(*css::style::initial_style(), cur, pi, body);
      const auto& m = std::get<block::bcontent_res_alt::packed_main>(r.res);
      const auto* rest = std::get_if<block::remaining<prepack::bcontent>>(&m.rest);
      if (rest == nullptr) break;
      // Stops a run whose remainder never shrinks, which would otherwise loop forever.
      if (pages > 1000) {
        state.SkipWithError("the nested tables do not end");
        return;
      }
      cur = *std::get<bc::computed_table>(rest->rest).value;
    }
  }
  state.counters["pages"] = pages;
}
BENCHMARK(table_nested)->Arg(10)->Unit(benchmark::kMillisecond);

void flex_column(benchmark::State& state) {
  const test::kept_log log;
  const page_info pi = page(log);
  auto cs = std::make_shared<css::style::style>(*css::style::initial_style());
  {
    // The property group is shared with the initial style, so it is copied, changed and then
    // swapped in; writing through the shared pointer would affect other styles.
    auto u = std::make_shared<css::style::misc_uninh_props>(*cs->misc_uninh_props);
    u->mu_flex_direction = box::flex_direction::flex_column;
    cs->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  }
  const std::vector<prepack::block> items(std::size_t(state.range(0)), prepack::block{bc::blocks{}, tall(10)});
  used_style::used_style u;
  // The packer is called directly, without block layout to work out a width, so the width is given
  // here.
  u.used_width = 500;
  for (auto _ : state) {
    // The column is prepared anew in each iteration, so this preparation is timed together with
    // the packing.
    prepack::flex_col col = flex::col::make_col_frag_info(*cs, u, items, pi).first;
    prepack::element_type type = prepack::element_type_alt::original{};
    for (;;) {
      const auto r = flex::col::pack_flex_col_items(type, *cs, col, areas::from_area(body), pi);
      const auto& m = std::get<block::bcontent_res_alt::packed_main>(r.res);
      const auto* rest = std::get_if<block::remaining<prepack::bcontent>>(&m.rest);
      if (rest == nullptr) break;
      col = *std::get<bc::computed_flex_col>(rest->rest).value;
      // Only the first fragment is packed as the original element; every later one is marked as a
      // remainder.
      type = prepack::element_type_alt::remaining{};
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(flex_column)->Arg(10000)->Unit(benchmark::kMillisecond);

// Items 100 by 20 points in a 500-point wrapping row: five to a line.
void flex_wrapping_row(benchmark::State& state) {
  const test::kept_log log;
  // The row sits inside a block, so pack_blocks needs the flex stages to lay it out.
  const with_stages installed;
  const page_info pi = page(log);
  auto rs = std::make_shared<css::style::style>(*css::style::initial_style());
  {
    auto u = std::make_shared<css::style::misc_uninh_props>(*rs->misc_uninh_props);
    u->mu_flex_wrap = box::flex_wrap::flex_wrap;
    rs->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(u));
  }
  auto is = std::make_shared<css::style::style>(*tall(20));
  is->width = box::width_length{100};
  const css::style::style_ptr row_style = rs, item_style = is;
  const std::vector<prepack::block> items(std::size_t(state.range(0)), prepack::block{bc::blocks{}, item_style});
  // A single block holds the whole row. With 10,000 items at five to a line that is 2,000 lines of
  // 20 points, or 40,000 points of height to split over pages.
  const prepack::blocks doc(std::vector{prepack::block{bc::flex_rows{prepack::blocks(items)}, row_style}});
  for (auto _ : state) {
    blocks::remain_list cur{{}, doc, 0};
    // The page count serves only the guard below; an empty remain list ends the loop.
    for (int pages = 0; !cur.empty(); ++pages) {
      if (pages > 100000) {
        state.SkipWithError("the flex row does not end");
        return;
      }
      const auto r = blocks::pack_blocks(used_style::zero_used_style(), box::direction::ltr, false, std::nullopt,
                                         std::nullopt, cur, pi, margin_collapsing::margin_eater{},
                                         margin_collapsing::margin_eater{}, areas::from_area(body));
      // Replaces the list with what did not fit, and throws if the result is not packed_main.
      cur = std::get<blocks::blocks_res_alt::packed_main>(r.res).remain;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(flex_wrapping_row)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
