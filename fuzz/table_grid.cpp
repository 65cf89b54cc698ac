// fuzz-libs: zelvar_pack_table
// Random tables through grid padding, collapsed borders, both column-width
// layouts and table preparation: rows of cells with spans from 0 to 1000,
// borders of random width and style, random column elements and widths. No
// stage may raise an internal error, every padded row must have one slot
// per column with slot widths covering the row, and every width must be a
// number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "base/abort.h"
#include "pack/table/cells.h"
#include "pack/table/compute_table_minmax.h"
#include "pack/table/pad_table.h"

namespace {

using namespace zelvar;
namespace box = css::box;

// Cursor over the fuzz input. Past the end it yields zeros instead of failing, so a short or empty
// input still decodes to a complete table.
struct reader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::int64_t span() {
    const std::uint8_t b = byte();
    // A first byte below 200 gives 0 to 3; a larger one takes a second byte, so the bytes consumed
    // vary. A second byte of 250 gives 1000, while 251 gives 1004 % 1001 = 3.
    return b < 200 ? b % 4 : std::int64_t(byte()) * 4 % 1001;  // mostly small, sometimes up to 1000
  }
};

css::style::style_ptr style_from(reader& r, bool collapse) {
  // Works on a copy of the initial style, and likewise copies each shared property block before
  // changing it, so nothing leaks into later styles or runs.
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  const std::uint8_t w = r.byte();
  switch (w % 4) {
    // Lengths run from -20 to 235, so negative widths are covered too; case 0 keeps the initial
    // width.
    case 1: s->width = box::width_length{double(r.byte()) - 20}; break;
    case 2: s->width = box::width_percent{double(r.byte())}; break;
    case 3: s->width = box::width_auto{}; break;
    default: break;
  }
  // One byte drives several choices, and its bits overlap: 26 (binary 11010) without collapse
  // selects separate borders, spacing 1 and fixed layout, because b >> 4 includes the bit that
  // fixes the layout.
  const std::uint8_t b = r.byte();
  if (b & 1) {
    box::borders bs = *s->borders;
    const auto style = box::line_style(r.byte() % 10);
    bs.borders_border_top_style = bs.borders_border_left_style = style;
    bs.borders_border_bottom_style = bs.borders_border_right_style = box::line_style(r.byte() % 10);
    bs.borders_border_top_width.value = bs.borders_border_left_width.value = r.byte() % 9;
    bs.borders_border_bottom_width.value = bs.borders_border_right_width.value = r.byte() % 9;
    s->borders = std::make_shared<const box::borders>(bs);
  }
  // With collapse set the branch is taken for every style, so table, groups, rows and cells agree
  // on the border model whatever b holds.
  if (collapse || (b & 2)) {
    auto g = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
    g->mi_border_collapse = collapse ? box::border_collapse::collapse : box::border_collapse::separate;
    if (b & 4) g->mi_direction = box::direction::rtl;
    if (b & 8) g->mi_border_spacing = box::cellspacing{double(b >> 4), 1};
    s->misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
  }
  if (b & 16) {
    auto g = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
    g->mu_table_layout = box::table_layout::fixed;
    s->misc_uninh_props = std::shared_ptr<const css::style::misc_uninh_props>(std::move(g));
  }
  return s;
}

// The budget is shared by reference among header, footer and body groups and counts cells, which
// bounds the work of one run. Rows without cells cost nothing, but a group has at most five rows.
prepack::rowgroup group_from(reader& r, bool collapse, std::size_t& budget) {
  prepack::rowgroup g;
  g.rowgroup_style = style_from(r, collapse);
  std::vector<prepack::row> rows;
  const int n_rows = r.byte() % 6;
  for (int i = 0; i < n_rows && budget > 0; ++i) {
    prepack::row row;
    row.row_style = style_from(r, collapse);
    std::vector<prepack::cell> cells;
    const int n_cells = r.byte() % 6;
    for (int j = 0; j < n_cells && budget > 0; ++j, --budget) {
      prepack::cell0 c;
      c.cell_style = style_from(r, collapse);
      c.cell_borders = *c.cell_style->borders;
      // Declarators are initialised left to right, so the colspan's bytes are always read before
      // the rowspan's and an input replays to the same table.
      const std::int64_t colspan = r.span(), rowspan = r.span();
      c.cell_sub_info = prepack::cell_sub_info_alt::cell_sub_info{colspan, rowspan, {}};
      cells.push_back(prepack::cell_alt::cell{std::move(c)});
    }
    row.row_content = std::move(cells);
    rows.push_back(std::move(row));
  }
  g.rowgroup_content = std::move(rows);
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader r{data, size};
  const bool collapse = r.byte() & 1;
  const auto table_style = style_from(r, collapse);
  std::size_t budget = 60;
  prepack::table t;
  if (r.byte() & 1) t.header = group_from(r, collapse, budget);
  if (r.byte() & 1) t.footer = group_from(r, collapse, budget);
  std::vector<prepack::rowgroup> body;
  // Counts down to 0 inclusive, so there are one to three body groups, possibly with no rows once
  // the budget is spent.
  for (int i = r.byte() % 3; i >= 0; --i) body.push_back(group_from(r, collapse, budget));
  t.body = std::move(body);
  const int n_cols = r.byte() % 4;
  if (n_cols > 0) {
    prepack::colgroup g;
    g.colgroup_style = style_from(r, collapse);
    for (int i = 0; i < n_cols; ++i) {
      auto s = style_from(r, collapse);
      g.cols.push_back(prepack::col{s, *s->borders, {}});
    }
    t.colgroups = {g};
  }

  try {
    const auto padded = pack::pad_table::pad_table(n_cols, *table_style, t, 200);
    for (const auto& g : padded.groups)
      for (const auto& row : *g.rowgroup_content) {
        // Colspan slots count towards the row's size but not its width. In three columns, a slot
        // of width 3 followed by two colspan slots passes both checks: size 3, covered 3.
        std::int64_t covered = 0;
        for (const auto& s : *row.row_content)
          if (!std::holds_alternative<prepack::cell_alt::colspan>(s)) covered += pack::cells::slot_width(s);
        if (std::int64_t(row.row_content->size()) != padded.columns || covered != padded.columns) std::abort();
      }
    const auto measure = [](const prepack::cell0& c, double) {
      // Stands in for real text measurement: a left border of 3 gives a minimum of 21 and a
      // maximum of 43, so the minimum stays below the maximum for borders of zero or more.
      const double v = double(c.cell_borders->borders_border_left_width.value) * 7;
      return std::pair<double, double>{v, v * 2 + 1};
    };
    const auto computed = pack::compute_table_minmax::compute_table(300, table_style, {}, t, 400, 400, 400, measure);
    for (const auto* list : {&computed.column_widths, &computed.column_min_widths, &computed.column_max_widths})
      for (double w : *list)
        if (std::isnan(w)) std::abort();
  } catch (const abort::program_error&) {
    // Turns an internal error into a crash, which the fuzzer records together with its input.
    std::abort();
  }
  return 0;
}
