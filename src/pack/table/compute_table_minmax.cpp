/*
 * Turns a table into a computed one, with its used style, spacing, column widths and rows split
 * into header, body and footer. compute_table drives the work: it pads the grid, mirrors it for
 * right-to-left tables, hands backgrounds down to cells, resolves collapsed borders, then settles
 * widths and finally row heights. Columns and slots are matched by index, so padding and mirroring
 * come before every step that pairs them. cell_min_max stands apart and measures one cell, while
 * compute_table gets its cell measuring through the `measure` argument.
 */
#include "pack/table/compute_table_minmax.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/abort.h"
#include "css/style/queries.h"
#include "pack/block/box_rules.h"
#include "pack/block/minmax.h"
#include "pack/block/resolve.h"
#include "pack/paginator/break.h"
#include "pack/table/border_collapse.h"
#include "pack/table/cells.h"
#include "pack/table/fixed_table_layout.h"
#include "pack/table/pad_table.h"
#include "prepack/used_style.h"

namespace zelvar::pack::compute_table_minmax {
namespace {

namespace box = css::box;
namespace alt = prepack::cell_alt;

const css::color::color& style_background(const prepack::style_ref& s) { return css::style::background_color(*s); }

// Fills in a colour only for a real cell whose own background is transparent; placeholders and
// coloured cells come back unchanged. Successive calls therefore rank their colours: the first one
// that is not transparent stays.
prepack::cell with_background(const prepack::cell& slot, const css::color::color& colour) {
  const auto* c = std::get_if<alt::cell>(&slot);
  if (!c || !css::color::is_transparent(c->value->cell_background_color) || css::color::is_transparent(colour)) return slot;
  prepack::cell0 v = *c->value;
  v.cell_background_color = colour;
  return alt::cell{std::move(v)};
}

// Mirrors the slots but keeps each cell ahead of its column-span placeholders. With A spanning two
// columns, the row A, colspan, B becomes B, A, colspan: B is copied first, then the pair starting
// at A.
std::vector<prepack::row> reverse_row(const prepack::row& row) {
  const auto& in = *row.row_content;
  std::vector<prepack::cell> out;
  out.reserve(in.size());
  // Walk the groups from the right end: a group starts at a real cell or
  // row-span placeholder and runs over the column-span slots after it.
  std::size_t end = in.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && std::holds_alternative<alt::colspan>(in[start])) --start;
    out.insert(out.end(), in.begin() + std::ptrdiff_t(start), in.begin() + std::ptrdiff_t(end));
    end = start;
  }
  prepack::row r = row;
  r.row_content = std::move(out);
  return {r};
}

// The result for a table with no columns or no rows: borders, background layers and spacing are
// filled in, and the rest stays as default constructed.
prepack::computed_table empty_result(const css::style::style& s, const std::vector<prepack::bg>& layers) {
  prepack::computed_table t;
  auto u = std::make_shared<used_style::used_style>(*used_style::borders_only_used_style(s));
  u->background_image = layers;
  t.table_used_style = prepack::opaque<used_style::used_style>::make(used_style::canonical_used_style(std::move(u)));
  t.table_used_cellspacing = css::style::border_spacing(s);
  return t;
}

css::style::style_ptr with_height(const css::style::style_ptr& s, double h) {
  // Styles are shared through pointers, so the height goes into a copy and other holders of the
  // style do not see it.
  auto copy = std::make_shared<css::style::style>(*s);
  copy->height = box::width_length{h};
  return copy;
}

}  // namespace

// Columns with a colour of their own keep it. This runs before the columns are flattened into one
// list, after which their group is no longer at hand.
prepack::colgroup inherit_colgroup_background(prepack::colgroup group) {
  const auto& colour = style_background(group.colgroup_style);
  if (css::color::is_transparent(colour)) return group;
  for (auto& c : group.cols)
    if (css::color::is_transparent(c.col_bg_color)) c.col_bg_color = colour;
  return group;
}

// Gives each transparent cell the first colour found among its row, its row group and its column.
// `columns` must already be in the same left-to-right order as the slots.
prepack::rowgroup inherit_row_backgrounds_in_full(const std::vector<prepack::col>& columns, prepack::rowgroup group) {
  std::vector<prepack::row> rows = *group.rowgroup_content;
  for (auto& row : rows) {
    const css::color::color& own = style_background(row.row_style);
    const css::color::color& colour = css::color::is_transparent(own) ? style_background(group.rowgroup_style) : own;
    std::vector<prepack::cell> entries = *row.row_content;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i] = with_background(entries[i], colour);
      // This has an effect only where the row and group left the cell transparent. Slots beyond
      // the last column have no column colour to take.
      if (i < columns.size()) entries[i] = with_background(entries[i], columns[i].col_bg_color);
    }
    row.row_content = std::move(entries);
  }
  group.rowgroup_content = std::move(rows);
  return group;
}

// Most tables colour no row, group or column: then with_background hands
// every cell back as it is, and the group is kept rather than rebuilt equal
// (inherit_row_backgrounds_in_full being the general way).
prepack::rowgroup inherit_row_backgrounds(const std::vector<prepack::col>& columns, prepack::rowgroup group) {
  const auto clear = [](const css::color::color& c) { return css::color::is_transparent(c); };
  const bool nothing_to_give =
      std::all_of(columns.begin(), columns.end(), [&](const prepack::col& c) { return clear(c.col_bg_color); }) &&
      clear(style_background(group.rowgroup_style)) &&
      std::all_of(group.rowgroup_content->begin(), group.rowgroup_content->end(),
                  [&](const prepack::row& r) { return clear(style_background(r.row_style)); });
  if (nothing_to_give) return group;
  return inherit_row_backgrounds_in_full(columns, std::move(group));
}

std::vector<prepack::row> reverse_rows_for_rtl(std::vector<prepack::row> rows) {
  for (auto& r : rows) r = reverse_row(r).front();
  return rows;
}

// Measures the content, adds the cell's horizontal edges to both results and then applies the
// style's width limits. `pi` is both input and output: it is replaced by the page state the
// measuring returns, so the caller must carry on with the updated one.
std::pair<double, double> cell_min_max(page_info& pi, const css::style::style& table_style, const prepack::cell0& cell,
                                       double avail) {
  const bool collapse = css::style::border_collapse(table_style) == box::border_collapse::collapse;
  const box::borders& b = *cell.cell_borders;
  const auto [left, right] =
      minmax::cell_edges(collapse, b.borders_border_left_width.value, cell.cell_paddings.padding_left0,
                         b.borders_border_right_width.value, cell.cell_paddings.padding_right0);
  const css::style::style& s = *cell.cell_style;
  // A width that resolves is used as it is; otherwise the edges come off the available width, so
  // 200 with edges of 10 and 10 leaves 180 for the content.
  const double f = box_rules::resolve_width(s, avail).value_or(avail - left - right);
  minmax::measured m = minmax::blocks_min_max(pi, false, cell.cell_content.first, f);
  pi = std::move(m.pi);
  std::optional<double> min_width, max_width;
  // Limits that are not plain lengths are passed on as absent.
  if (const auto* v = std::get_if<box::min_width_length>(&css::style::min_width(s))) min_width = v->value;
  if (const auto* v = std::get_if<box::max_width_length>(&css::style::max_width(s))) max_width = v->value;
  return minmax::cell_limits(m.widths.min + left + right, m.widths.max + left + right, min_width, max_width);
}

// `hb` and `wb` are what the table's height and width resolve against, `pb` the same for its
// paddings, and `aw` is the available width, used when the table's own width does not resolve.
prepack::computed_table compute_table(std::optional<double> hb, const css::style::style_ptr& style_ptr,
                                      const std::vector<prepack::bg>& layers, const prepack::table& table,
                                      double wb, double pb, double aw,
                                      const auto_table_layout::cell_measure& measure) {
  const css::style::style& style = *style_ptr;
  const bool collapse = css::style::border_collapse(style) == box::border_collapse::collapse;

  used_style::used_style_ptr used;
  // Under collapse the used style starts from the borders alone, without resolving paddings; its
  // border widths are replaced further down, once the winning borders are known.
  if (collapse) {
    auto u = std::make_shared<used_style::used_style>(*used_style::borders_only_used_style(style));
    u->background_image = layers;
    used = u;
  } else {
    const auto p = box_rules::used_paddings(style, pb);
    used = used_style::make_used_style(style, used_style::no_used_margins{}, p, layers);
  }

  const std::optional<double> ws = box_rules::resolve_width(style, wb);
  const double bp = used_style::horizontal_borders_and_padding(*used);
  const resolve::edges edges{used_style::horizontal_paddings(*used), bp, bp};
  const std::optional<double> cw = ws ? std::optional<double>(resolve::box_sizing_adjust(style, edges, *ws)) : std::nullopt;
  // The outer width: a content width of 300 with 20 of borders and paddings gives 320.
  const double ow = cw ? *cw + bp : aw;

  prepack::colgroups colgroups = table.colgroups;
  std::int64_t declared = 0;
  for (const auto& g : colgroups) declared += std::int64_t(g.cols.size());
  pad_table::padded_table grid = pad_table::pad_table(declared, style, table, ow);
  if (grid.columns < 1) return empty_result(style, layers);

  // Rows may reach past the declared columns. With 2 declared and a grid of 5, one anonymous group
  // supplies the other 3, so every grid column has a record to index.
  if (grid.columns > declared) {
    const css::style::style_ptr anon = css::style::anonymous_box_style(style_ptr);
    prepack::colgroup g;
    g.colgroup_style = anon;
    g.cols.assign(std::size_t(grid.columns - declared),
                  prepack::col{anon, *anon->borders, css::style::background_color(*anon)});
    colgroups.push_back(std::move(g));
  }

  // Reversing the columns inside each group and then the groups mirrors the whole list: groups (a
  // b)(c) become (c)(b a). The slots of every row are mirrored as well, so index i still means the
  // same column in both.
  if (css::style::direction(style) == box::direction::rtl) {
    for (auto& g : colgroups) std::reverse(g.cols.begin(), g.cols.end());
    std::reverse(colgroups.begin(), colgroups.end());
    for (auto& g : grid.groups) g.rowgroup_content = reverse_rows_for_rtl(*g.rowgroup_content);
  }

  for (auto& g : colgroups) g = inherit_colgroup_background(std::move(g));
  // The borders are collapsed while the groups still exist, and the flat list built next copies
  // the resolved ones for the rows to meet.
  if (collapse) colgroups = border_collapse::collapse_column_borders(style, colgroups);
  std::vector<prepack::col> columns;
  for (const auto& g : colgroups) columns.insert(columns.end(), g.cols.begin(), g.cols.end());

  for (auto& g : grid.groups) {
    std::vector<prepack::row> rows = *g.rowgroup_content;
    std::vector<prepack::row_breaks> breaks;
    breaks.reserve(rows.size());
    for (const auto& r : rows) breaks.push_back(r.row_breaks);
    // Breaks set on the group are merged into those of its rows here, because the groups are
    // dissolved into one row list below.
    breaks = break_::spread_rowgroup_breaks(*g.rowgroup_style, std::move(breaks));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].row_breaks = breaks[i];
    g.rowgroup_content = std::move(rows);
    g = inherit_row_backgrounds(columns, std::move(g));
  }

  std::vector<prepack::row> rows;
  // Both branches join the groups' rows in the same order, which the later split by header and
  // footer counts relies on.
  if (collapse) {
    rows = border_collapse::collapse_row_borders(css::style::direction(style), columns, grid.groups);
  } else {
    for (const auto& g : grid.groups) rows.insert(rows.end(), g.rowgroup_content->begin(), g.rowgroup_content->end());
  }
  if (columns.empty() || rows.empty()) return empty_result(style, layers);

  // The joined list is cut by counts: 1 header row, 1 footer row and 6 rows in all leave 4 for the
  // body. Counts that exceed the list would make the slices overlap, hence the abort.
  const std::size_t h = table.header ? table.header->rowgroup_content->size() : 0;
  const std::size_t f = table.footer ? table.footer->rowgroup_content->size() : 0;
  if (h + f > rows.size()) abort::abort("error spliting table into header/body/footer.");

  prepack::computed_table out;
  double width = 0, hs = 0, vs = 0;
  if (!collapse) {
    // Without a width of its own the table fills what is available, less its borders and paddings:
    // 500 with 20 of them leaves 480.
    width = cw ? *cw : aw - bp;
    const box::cellspacing sp = css::style::border_spacing(style);
    hs = sp.horizontal, vs = sp.vertical;
  } else {
    // Each edge cell owns half of the table's outer border; the table keeps
    // the other half, transparent, so that widths add up.
    double top = 0, bottom = 0;
    // The top edge is as thick as the widest top border in the first row, and the bottom edge
    // follows the last row likewise. Left and right are read from the two end slots of the first
    // row alone.
    for (const auto& e : *rows.front().row_content)
      top = std::max(top, cells::entry_borders(e).borders_border_top_width.value);
    for (const auto& e : *rows.back().row_content)
      bottom = std::max(bottom, cells::entry_borders(e).borders_border_bottom_width.value);
    const double left = cells::entry_borders(rows.front().row_content->front()).borders_border_left_width.value;
    const double right = cells::entry_borders(rows.front().row_content->back()).borders_border_right_width.value;
    // The used style is copied before it is edited, since `used` may point to a record others
    // share.
    auto u = std::make_shared<used_style::used_style>(*used);
    box::borders& b = u->used_borders;
    b.borders_border_bottom_left_radius = b.borders_border_bottom_right_radius = box::radius{};
    b.borders_border_top_left_radius = b.borders_border_top_right_radius = box::radius{};
    const css::color::color clear{css::color::computed::transparent{}};
    b.borders_border_top_color = b.borders_border_bottom_color = b.borders_border_left_color =
        b.borders_border_right_color = clear;
    b.borders_border_top_width.value = top / 2;
    b.borders_border_bottom_width.value = bottom / 2;
    b.borders_border_left_width.value = left / 2;
    b.borders_border_right_width.value = right / 2;
    used = u;
    // This starts from `ws`, not `cw`, because `cw` was worked out with the borders from before
    // the collapse. With a border-box width of 300 and edge borders of 4 and 2, the halves 2 and 1
    // come off and leave 297; a content-box width stays at 300.
    if (ws)
      width = css::style::box_sizing(style) == box::box_sizing::border_box ? *ws - (left / 2 + right / 2) : *ws;
    else
      width = aw - (left / 2 + right / 2);
  }

  auto_table_layout::layout_widths widths =
      auto_table_layout::adjust_columns_width(style, columns, rows, width, hs, measure);
  // Fixed layout needs a width that is not auto, and it replaces the automatic result entirely.
  // The minimum and maximum widths then equal the widths themselves, so the columns have no range
  // left.
  if (css::style::table_layout(style) == box::table_layout::fixed &&
      !std::holds_alternative<box::width_auto>(style.width)) {
    auto fixed = fixed_table_layout::get_cell_widths(style, columns, rows.front(), width, hs);
    widths = {fixed, fixed, fixed};
  }
  {
    auto u = std::make_shared<used_style::used_style>(*used);
    // Spacing lies between columns and at both ends: widths 100 and 50 with spacing 10 give 150 +
    // 3 * 10 = 180. Under collapse `hs` is 0, and the sum of the columns is the whole width.
    u->used_width = std::accumulate(widths.widths.begin(), widths.widths.end(), 0.0) + double(columns.size() + 1) * hs;
    // The canonical record is taken only after the last change to the used style; from here on it
    // is just read.
    used = used_style::canonical_used_style(std::move(u));
  }

  // A specified height is shared among the rows: auto rows take what the
  // rows' own heights leave (possibly a negative height), else every row
  // grows by the same amount.
  if (const auto table_height = box_rules::resolve_height(style, hb)) {
    const double n_r = double(rows.size());
    const double extra = *table_height - vs * (n_r - 1) -
                         (used->used_borders.borders_border_top_width.value +
                          used->used_borders.borders_border_bottom_width.value);
    // When spacing and borders use up the whole height, the rows keep the styles they have.
    if (extra > 0) {
      double own = 0;
      std::size_t autos = 0;
      std::vector<std::optional<double>> heights;
      for (const auto& r : rows) {
        // The rows' heights resolve against the table's height, and one that does not resolve
        // counts as 0.
        heights.push_back(box_rules::resolve_height(*r.row_style, *table_height));
        own += heights.back().value_or(0);
        autos += std::holds_alternative<box::width_auto>(r.row_style->height) ? 1 : 0;
      }
      // With 180 to share, a row of 50 and two auto rows, the rest is 130 and each auto row gets
      // 65. With three rows of 40 and no auto row, the rest is 60 and each grows by 20 to 60.
      const double rest = extra - own;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (autos > 0) {
          if (std::holds_alternative<box::width_auto>(rows[i].row_style->height))
            rows[i].row_style = with_height(rows[i].row_style.ptr(), rest / double(autos));
        } else {
          // Every row has an entry in `heights` at its own index, so this adds the equal share to
          // the height the row asked for.
          rows[i].row_style = with_height(rows[i].row_style.ptr(), heights[i].value_or(0) + rest / n_r);
        }
      }
    }
  }

  out.table_used_style = prepack::opaque<used_style::used_style>::make(used);
  out.table_used_cellspacing = box::cellspacing{hs, vs};
  // The three slices cover the row list without gap or overlap, and a table without header or
  // footer gets an empty slice there.
  out.computed_header = std::vector<prepack::row>(rows.begin(), rows.begin() + std::ptrdiff_t(h));
  out.computed_body =
      std::vector<prepack::row>(rows.begin() + std::ptrdiff_t(h), rows.end() - std::ptrdiff_t(f));
  out.computed_footer = std::vector<prepack::row>(rows.end() - std::ptrdiff_t(f), rows.end());
  out.column_widths.assign(widths.widths.begin(), widths.widths.end());
  out.column_min_widths.assign(widths.min_widths.begin(), widths.min_widths.end());
  out.column_max_widths.assign(widths.max_widths.begin(), widths.max_widths.end());
  return out;
}

}  // namespace zelvar::pack::compute_table_minmax
