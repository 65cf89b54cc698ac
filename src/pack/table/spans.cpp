// Cells that span rows, and closing a row group's fragment. A multi-row
// cell is packed whole where it starts, waits in the pending list while
// the rows it crosses add their heights, and goes back into its column in
// the row where it ends. At a break the open cells are cut, a split row
// gets a continuation row and cells that go on get continuation cells, so
// the next fragment neither loses nor repeats any content.
#include <algorithm>
#include <span>

#include "base/abort.h"
#include "pack/table/cells.h"
#include "pack/table/table.h"
#include "prepack/break.h"

namespace zelvar::pack::table {
namespace {

namespace ca = prepack::cell_alt;
namespace box = css::box;

const box::borders& slot_borders(const cell_res& s) {
  if (const auto* c = std::get_if<cell_res_alt::cell>(&s)) return *c->c.original_cell->cell_borders;
  if (const auto* r = std::get_if<cell_res_alt::rowspan>(&s)) return *r->borders;
  return *std::get<cell_res_alt::colspan>(s).borders;
}

cell_res* slot_at(cell_results& slots, std::int64_t col) {
  if (col < 1 || col > std::int64_t(slots.size())) return nullptr;
  return &slots[std::size_t(col - 1)];
}

const box::radius zero_radius{box::radius_length{0}, box::radius_length{0}};

box::borders without_top(box::borders b, box::line_style style, bool square) {
  if (square) b.borders_border_top_left_radius = b.borders_border_top_right_radius = zero_radius;
  b.borders_border_top_style = style;
  return b;
}

bool slicing(const css::style::style& s) {
  return css::style::box_decoration_break(s) == box::box_decoration_break::slice;
}
bool collapsing(const css::style::style& s) {
  return css::style::border_collapse(s) == box::border_collapse::collapse;
}

// The top border of a cell that continues from the previous fragment.
box::borders continued_top(const css::style::style& table_style, const box::borders& b, box::line_style separate_style) {
  if (!collapsing(table_style)) return without_top(b, separate_style, true);
  if (slicing(table_style)) return without_top(b, separate_style, false);
  return b;
}

std::vector<prepack::bg> sliced_layers(const std::vector<prepack::bg>& layers) {
  std::vector<prepack::bg> out;
  out.reserve(layers.size());
  for (const prepack::bg& l : layers) out.push_back(prepack::break_::resolve_break(l));
  return out;
}

prepack::cell0 continuation(const cell_box& c, box::borders borders, std::int64_t rowspan) {
  prepack::cell0 n = *c.original_cell;
  n.cell_content = c.remain_content
                       ? *c.remain_content
                       : cell_content{prepack::blocks{}, c.original_cell->cell_content.second};
  n.cell_borders = std::move(borders);
  n.cell_type = prepack::element_type_alt::remaining{};
  return cells::set_cell_spans(cells::cell_colspan(n), rowspan, std::move(n));
}

// Every open cell of the last row gets a continuation cell in the first
// row of what remains.
prepack::row replace_with_rowspan_cells(const css::style::style& table_style, std::int64_t k,
                                        const pending_cells& pending, prepack::row next) {
  std::vector<prepack::cell> slots = *next.row_content;
  for (const rowspan_cell& c : pending) {
    if (c.ltr_col_num < 1 || c.ltr_col_num > std::int64_t(slots.size())) abort::abort("replace_with_rowspan_cells failed.");
    prepack::cell& slot = slots[std::size_t(c.ltr_col_num - 1)];
    const box::borders b = continued_top(table_style, cells::entry_borders(slot), box::line_style::hidden);
    slot = ca::cell{continuation(c, b, c.last_row_num - k)};
  }
  next.row_content = std::move(slots);
  return next;
}

prepack::cell continue_slot(const css::style::style& table_style, std::int64_t k, const cell_res& s) {
  if (const auto* r = std::get_if<cell_res_alt::rowspan>(&s)) return ca::rowspan{r->style, r->borders, r->colspan, 1};
  if (const auto* r = std::get_if<cell_res_alt::colspan>(&s)) return ca::colspan{r->style, r->borders, r->span};
  const cell_box& c = std::get<cell_res_alt::cell>(s).c;
  const std::int64_t rowspan = cells::cell_rowspan(*c.original_cell) < 2 ? 1 : c.last_row_num - k + 1;
  prepack::cell0 n =
      continuation(c, continued_top(table_style, *c.original_cell->cell_borders, box::line_style::none), rowspan);
  if (slicing(*c.original_cell->cell_style)) {
    if (auto* sub = std::get_if<prepack::cell_sub_info_alt::cell_sub_info>(&n.cell_sub_info))
      sub->cell_sub_info_bg = sliced_layers(*sub->cell_sub_info_bg);
  }
  return ca::cell{std::move(n)};
}

// The last row's slots without bottom borders along the cut, for the
// collapsed border boxes of a sliced table.
prepack::cells cut_slot_bottoms(const prepack::cells& slots, bool split) {
  std::vector<prepack::cell> out = *slots;
  for (prepack::cell& s : out) {
    bool cut = split;
    if (const auto* c = std::get_if<ca::colspan>(&s)) cut = cut || css::style::table_row_span(*c->style) > 1;
    if (const auto* r = std::get_if<ca::rowspan>(&s)) cut = cut || r->rowspan2 > 1;
    if (const auto* c = std::get_if<ca::cell>(&s)) cut = cut || cells::cell_rowspan(*c->value) > 1;
    if (!cut) continue;
    box::borders b = cells::entry_borders(s);
    b.borders_border_bottom_style = box::line_style::none;
    s = cells::set_entry_borders(s, std::move(b));
  }
  return out;
}

bool is_split(const row_res0& p) {
  return std::any_of(p.cells_res_with_due_rowspan.begin(), p.cells_res_with_due_rowspan.end(), [](const cell_res& s) {
    const auto* c = std::get_if<cell_res_alt::cell>(&s);
    return c != nullptr && c->c.remain_content.has_value();
  });
}

// A copy of the row box's cells, to edit and put back: the list itself is
// shared with earlier values of the box.
std::vector<tablecellbox> row_cells(const pack::box& b, const char* message) {
  const auto* r = std::get_if<box_content_alt::table_row>(&b.box_content);
  if (r == nullptr) abort::abort(message);
  return *r->cells;
}

void insert_cell(std::vector<tablecellbox>& list, const tablecellbox& c) {
  auto it = list.begin();
  for (; it != list.end(); ++it) {
    if (it->tablecell_log_col_num == c.tablecell_log_col_num) abort::abort("insert_cell: column already occupied");
    if (it->tablecell_log_col_num > c.tablecell_log_col_num) {
      if (it->tablecell_start_row_num != c.tablecell_start_row_num)
        abort::abort("table row cells have different start row numbers");
      break;
    }
  }
  list.insert(it, c);
}

}  // namespace

std::pair<cell_results, pending_cells> take_rowspan_cells(cell_results slots, pending_cells pending) {
  for (cell_res& s : slots) {
    const auto* c = std::get_if<cell_res_alt::cell>(&s);
    if (c == nullptr || cells::cell_rowspan(*c->c.original_cell) <= 1) continue;
    const prepack::cell0& o = *c->c.original_cell;
    cell_box moved = c->c;
    s = cell_res_alt::rowspan{o.cell_style, o.cell_borders, cells::cell_colspan(o)};
    pending.insert(pending.begin(), std::move(moved));
  }
  return {std::move(slots), std::move(pending)};
}

std::pair<cell_results, pending_cells> get_due_rowspan_cells(std::int64_t row_num, cell_results slots,
                                                             const pending_cells& pending) {
  pending_cells still;
  for (const rowspan_cell& c : pending) {
    if (c.last_row_num != row_num) {
      still.push_back(c);
      continue;
    }
    cell_res* slot = slot_at(slots, c.ltr_col_num);
    if (slot == nullptr) abort::abort("get_due_rowspan_cells: failed");
    const box::borders& sb = slot_borders(*slot);
    prepack::cell0 o = *c.original_cell;
    box::borders b = *o.cell_borders;
    b.borders_border_bottom_color = sb.borders_border_bottom_color;
    b.borders_border_bottom_style = sb.borders_border_bottom_style;
    o.cell_borders = std::move(b);
    cell_box due = c;
    due.original_cell = std::move(o);
    *slot = cell_res_alt::cell{std::move(due)};
  }
  return {std::move(slots), std::move(still)};
}

used_style::used_style_ptr cut_used_bottom(const held<used_style::used_style>& u) {
  used_style::used_style v = u.ptr() ? *u.ptr() : *used_style::zero_used_style();
  v.used_borders.borders_border_bottom_left_radius = v.used_borders.borders_border_bottom_right_radius = zero_radius;
  v.used_borders.borders_border_bottom_style = box::line_style::none;
  return used_style::canonical_used_style(std::make_shared<used_style::used_style>(std::move(v)));
}

pack::box cut_box_bottom(pack::box b) {
  b.box_used_style = held<used_style::used_style>(cut_used_bottom(b.box_used_style));
  return b;
}

cell_results get_rowspan_cells(const pending_cells& pending, cell_results slots) {
  for (const rowspan_cell& c : pending) {
    cell_res* slot = slot_at(slots, c.ltr_col_num);
    if (slot == nullptr) abort::abort("get_rowspan_cells: failed");
    cell_box cut = c;
    cut.box = cut_box_bottom(std::move(cut.box));
    *slot = cell_res_alt::cell{std::move(cut)};
  }
  return slots;
}

pending_cells add_span_height(pending_cells pending, double x) {
  for (rowspan_cell& c : pending) c.accum_span_height += x;
  return pending;
}

closed_group proc_last_row_res(const css::style::style& table_style, const column_widths& widths, spacing sp,
                               std::vector<row_res> rows, std::size_t kept) {
  if (kept < 1 || kept > rows.size()) abort::abort("proc_last_row_res: no kept row");
  // The last kept row becomes the closed row in place: what it held that
  // the closed row replaces is read first.
  row_res& last = rows[kept - 1];
  row_res& closed = last;
  const std::int64_t k = last.row_num;
  const bool split = is_split(last.packed);
  const prepack::row& r = last.row;
  const pending_cells open = std::move(last.packed.accum_rowspan_cells);
  const double row_base = last.packed.row_base, row_cost = last.packed.row_fragmn_cost;
  const double packed_height = last.packed.row_height;
  const bool overran = last.packed.overran;

  // 1-4: the last row rebuilt with its open cells cut there.
  cell_results all = get_rowspan_cells(open, std::move(last.packed.cells_res_with_due_rowspan));
  // The height the row was packed with: a first row clamped to an empty
  // page's room stays clamped when it is rebuilt here.
  row_shape shape = total_cols(table_style, r, last.start_area.left, last.start_area.top,
                               area_width(last.start_area), last.min_height, all);
  const area& e = last.finish_area;
  const area finish{std::max(e.top - (shape.height - packed_height), e.bottom), e.bottom, e.left, e.right};
  if (split && !collapsing(table_style)) {
    std::vector<tablecellbox> list = row_cells(shape.box, "proc_last_row_res: expected table_row in row box");
    for (tablecellbox& c : list) c.tablecell_content = cut_box_bottom(std::move(c.tablecell_content));
    shape.box.box_content = box_content_alt::table_row{tablecellboxes(std::move(list))};
  }
  closed.packed = row_res0{std::move(shape.box), row_base, shape.height, row_cost, {}, std::move(all), overran};
  closed.finish_area = finish;
  const cell_results& slots_now = closed.packed.cells_res_with_due_rowspan;

  // 5: no bottom border along the cut in a sliced collapsing table.
  if (collapsing(table_style) && slicing(table_style)) closed.row.row_content = cut_slot_bottoms(r.row_content, split);

  // 6: what remains. Only the row made here is new; the rows after it
  // stay in the group's shared list.
  prepack::row_seq rest;
  if (split) {
    std::vector<prepack::cell> slots;
    slots.reserve(slots_now.size());
    for (const cell_res& s : slots_now) slots.push_back(continue_slot(table_style, k, s));
    prepack::row cont = r;
    cont.row_content = std::move(slots);
    cont.row_type = prepack::element_type_alt::remaining{};
    if (slicing(*r.row_style)) cont.row_bg = sliced_layers(*r.row_bg);
    std::vector<prepack::row> front;
    front.push_back(std::move(cont));
    rest = last.rows ? last.rows->after(last.next, std::move(front)) : prepack::row_seq(std::move(front));
  } else if (last.has_remain_rows()) {
    std::vector<prepack::row> front;
    front.push_back(replace_with_rowspan_cells(table_style, k, open, (*last.rows)[last.next]));
    rest = last.rows->after(last.next + 1, std::move(front));
  }

  // 7-8: the row boxes, every multi-row cell in the row where it starts.
  const std::span<row_res> order(rows.data(), kept);
  std::vector<rowbox> rowboxes;
  rowboxes.reserve(order.size());
  std::vector<tablecellbox> carried;
  for (row_res& rr : order) {
    // Read here last: the box moves into its row box.
    pack::box b = std::move(rr.packed.row_box);
    const auto* row = std::get_if<box_content_alt::table_row>(&b.box_content);
    if (row == nullptr) abort::abort("add_row_res_rowboxes: expected table_row");
    const std::vector<tablecellbox>& cells = *row->cells;
    // Mostly every cell of a row starts in it: the row then keeps the list
    // it has, which is the list of its own cells, and only a row that
    // carries a cell from a row above makes a list without it.
    const auto starts_here = [&](const tablecellbox& c) { return c.tablecell_start_row_num == rr.row_num; };
    if (!std::all_of(cells.begin(), cells.end(), starts_here)) {
      std::vector<tablecellbox> own;
      own.reserve(cells.size());
      for (const tablecellbox& c : cells) {
        if (starts_here(c))
          own.push_back(c);
        else
          carried.insert(carried.begin(), c);
      }
      // `cells` lies in the content replaced here: read no more.
      b.box_content = box_content_alt::table_row{tablecellboxes(std::move(own))};
    }
    rowboxes.push_back(rowbox{std::move(b), rr.packed.row_base, rr.packed.overran});
  }
  for (const tablecellbox& c : carried) {
    const std::int64_t at = c.tablecell_start_row_num;
    if (at < 1 || at > std::int64_t(rowboxes.size()))
      abort::abort("add_rowspan_cell_to_start_row: expected table_row");
    pack::box& b = rowboxes[std::size_t(at - 1)].row_content;
    std::vector<tablecellbox> cells = row_cells(b, "add_rowspan_cell_to_start_row: expected table_row");
    insert_cell(cells, c);
    b.box_content = box_content_alt::table_row{tablecellboxes(cells)};
  }

  // 9: the collapsed border boxes.
  std::vector<std::vector<border_box>> borders;
  if (collapsing(table_style)) {
    borders.reserve(order.size());
    for (const row_res& rr : order)
      borders.push_back(get_border_boxes(sp.h, rr.packed.row_height, &rr == &closed, widths, rr.start_area,
                                         rr.row.row_content));
  }

  closed_group out{std::move(closed.pi), finish, closed.accum_fragmn_cost, res_alt::none{}, std::move(borders)};
  if (rest.empty() && !split)
    out.res = res_alt::fully{std::move(rowboxes)};
  else
    out.res = res_alt::partial{std::move(rowboxes), std::move(rest)};
  return out;
}

}  // namespace zelvar::pack::table
