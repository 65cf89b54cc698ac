// The table level: header, body and footer packed in turn, the footer's
// room reserved before the body is packed, and the row-group loop with its
// snapshots, junction breaks and page material placed between rows.
#include "pack/table/table.h"

#include <algorithm>
#include <iterator>

#include "base/abort.h"
#include "css/style/queries.h"
#include "pack/block/fits.h"
#include "pack/block/stages.h"
#include "pack/paginator/tree.h"
#include "pack/table/cells.h"
#include "prepack/strip_out_of_flow.h"

namespace zelvar::pack::table {
namespace {

namespace ca = prepack::cell_alt;
namespace box = css::box;
namespace bc = prepack::bcontent_alt;

// A height that is not a plain length counts as 0 here, so such a row asks for no minimum and
// passes the room checks in `pack_rows` whenever any room is left.
double specified_height(const prepack::row& r) {
  const auto* l = std::get_if<box::width_length>(&r.row_style->height);
  return l ? double(l->value) : 0.0;
}

break_::page_col_break own_after(const css::style::style& s) {
  return break_::page_col_break::make(css::style::page_break_after(s), css::style::column_break_after(s));
}
break_::page_col_break own_before(const css::style::style& s) {
  return break_::page_col_break::make(css::style::page_break_before(s), css::style::column_break_before(s));
}

// The break-after of a cell: its own, then that of its content's last
// block (whose column break counts only outside multi-column cells).
break_::page_col_break cell_break_after(const prepack::cell0& c) {
  const css::style::style& s = *c.cell_style;
  break_::page_col_break v = own_after(s);
  const std::vector<prepack::block>& blocks = *c.cell_content.first;
  if (!blocks.empty()) {
    break_::page_col_break last = own_after(*blocks.back().block_style);
    // The page break of the last block still counts inside a multi-column cell. Only its column
    // break is replaced by `auto_`, since it concerns the cell's own columns and not those the
    // table stands in.
    if (css::style::queries::is_multicol(s)) last = break_::page_col_break::make(last.page(), box::column_break::auto_);
    v = break_::combine(v, last);
  }
  return v;
}

// Tells content that begins in this row from other kinds, such as repeating copies. A break-before
// belongs to the start of an element, so only these two kinds may add theirs.
bool starts_here(const prepack::element_type& t) {
  return std::holds_alternative<prepack::element_type_alt::original>(t) ||
         std::holds_alternative<prepack::element_type_alt::original_frag>(t);
}

// The break-before of the rows that follow: the next row's own, with its
// first cell and that cell's first block when they start here.
break_::page_col_break following_break_before(const prepack::row& next) {
  break_::page_col_break v =
      break_::page_col_break::make(next.row_breaks.page_before(),
                                   next.row_breaks.column_before() ? box::column_break::always : box::column_break::auto_);
  if (next.row_content->empty()) return v;
  const auto* first = std::get_if<ca::cell>(&next.row_content->front());
  // When the row opens with a slot that is no real cell, or with a cell that does not start here,
  // only the row's own break values count.
  if (first == nullptr || !starts_here(first->value->cell_type)) return v;
  v = break_::combine(v, own_before(*first->value->cell_style));
  const std::vector<prepack::block>& blocks = *first->value->cell_content.first;
  if (!blocks.empty() && starts_here(blocks.front().block_type)) v = break_::combine(v, own_before(*blocks.front().block_style));
  return v;
}

// Decides whether the table may, must or should not break below the row just packed. `next` may
// equal `rows.size()`: no row follows then, and `no_break` stands in for its break-before.
row_break break_after_row(const row_res0& p, const prepack::row& row, const prepack::row_seq& rows, std::size_t next,
                          bool split) {
  // A split row has already forced the break inside itself. Returning `auto_` also keeps
  // `pack_rows` from backing up over it as an `avoid` row.
  if (split) return row_break::auto_;
  // The search runs from the row's end for its last real cell, passing over colspan slots. If it
  // meets a rowspan slot first, the junction is `auto_` and the row's own break values are not
  // consulted.
  for (auto it = p.cells_res_with_due_rowspan.rbegin(); it != p.cells_res_with_due_rowspan.rend(); ++it) {
    if (std::holds_alternative<cell_res_alt::colspan>(*it)) continue;
    const auto* c = std::get_if<cell_res_alt::cell>(&*it);
    if (c == nullptr) return row_break::auto_;
    const break_::page_col_break before = next < rows.size() ? following_break_before(rows[next]) : break_::no_break;
    return break_::row_junction(row.row_breaks, cell_break_after(*c->c.original_cell), before);
  }
  return row_break::auto_;
}

bool row_is_split(const row_res0& p) {
  return std::any_of(p.cells_res_with_due_rowspan.begin(), p.cells_res_with_due_rowspan.end(), [](const cell_res& s) {
    const auto* c = std::get_if<cell_res_alt::cell>(&s);
    return c != nullptr && c->c.remain_content.has_value();
  });
}

// Footnotes and floats waiting for the page (or the column) placed below
// a finished row; with nothing waiting the area stays as it is.
std::pair<page_info, area> place_pending_stuff(const page_info& row_pi, const page_info& pi, const area& finish) {
  const stages::registry& st = stages::stages();
  const accum& acc = *pi.accum;
  std::optional<std::pair<page_info, areas::areas>> placed;
  if (row_pi.flags.pack_page_stuff) {
    if (!acc.page_floats.is_empty() || !acc.page_footnotes.is_empty()) {
      // The stage is looked up only once something waits, so a table without floats or footnotes
      // packs even where no such stage is registered.
      if (!st.place_page_stuff) stages::not_built("placing page floats and footnotes (the paginator)");
      placed = st.place_page_stuff(pi, areas::from_area(finish));
    }
  } else if (row_pi.flags.pack_column_stuff && pi.general->column_id) {
    if (!acc.column_floats->empty() || !acc.column_footnotes->empty()) {
      if (!st.place_column_stuff) stages::not_built("placing column floats and footnotes (the paginator)");
      placed = st.place_column_stuff(pi, areas::from_area(finish));
    }
  }
  if (!placed) return {pi, finish};
  return {placed->first, placed->second.container};
}

// A repeated row shows no out-of-flow content again: its real cells' blocks
// lose what leaves the flow, and blocks that leave it altogether go.
prepack::row strip_row(const prepack::row& r) {
  std::vector<prepack::cell> slots;
  slots.reserve(r.row_content->size());
  for (const prepack::cell& slot : *r.row_content) {
    const auto* c = std::get_if<ca::cell>(&slot);
    if (c == nullptr) {
      slots.push_back(slot);
      continue;
    }
    std::vector<prepack::block> kept;
    // Blocks without a style cannot be tested for leaving the flow and are kept; each kept block
    // is still stripped inside.
    for (const prepack::block& b : *c->value->cell_content.first)
      if (!b.block_style || !css::style::queries::is_out_of_flow(*b.block_style)) kept.push_back(strip_out_of_flow(b));
    // The cell is copied before its blocks are replaced, as the original stays in use by the rows
    // already packed. The other half of `cell_content`, the column id, is carried over unchanged.
    prepack::cell0 n = *c->value;
    n.cell_content.first = std::move(kept);
    slots.push_back(ca::cell{std::move(n)});
  }
  prepack::row out = r;
  out.row_content = std::move(slots);
  return out;
}

// Hands back the caller's own state, area and cost, so a refused group leaves no trace of rows
// that were tried.
group_result nothing(const page_info& pi, const area& g, double cost) { return {res_alt::none{}, {}, pi, g, cost}; }

}  // namespace

group_result pack_rows(const css::style::style& table_style, const column_widths& widths, spacing sp,
                       const prepack::row_seq& rows, const page_info& pi, double cost, const area& g) {
  if (rows.empty()) return {res_alt::fully{}, {}, pi, g, cost};
  const double v = sp.v;
  std::vector<row_res> done;  // oldest first here; reversed views below
  double s = specified_height(rows[0]);
  // Only the largest page area may take a first row whose specified height exceeds the room; the
  // height is then clamped. With 600 of room and `v` = 2, a row asking for 900 is packed with 596.
  // Elsewhere the group is refused, so it can be tried in a larger area.
  if (s > area_height(g) - 2 * v && !pi.flags.max_page_area) return nothing(pi, g, cost);
  s = std::min(s, area_height(g) - 2 * v);
  area u = g;
  page_info cur = pi;
  pending_cells pending;
  double accum = cost;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const prepack::row& row = rows[i];
    if (i > 0) {
      s = specified_height(row);
      // A later row that asks for too much ends the loop instead of refusing the group: the rows
      // before it are kept and this one goes to the rest.
      if (s > area_height(u) - 2 * v) break;
      s = std::min(s, area_height(u) - 2 * v);
    }
    // Spacing is taken off both ends here, and the loop's areas are built to suit. With `v` = 2
    // and `u` from 700 to 100, the row gets 698 to 102. If it ends at 668, `finish.top` is 666,
    // the next `u.top` is 668, and the next row starts at 666: one gap, not two.
    const area row_area{u.top - v, u.bottom + v, u.left, u.right};
    const std::int64_t k = std::int64_t(i) + 1;
    pack_row_result pr = pack_row(table_style, cur, widths, sp, pending, s, area_height(row_area), row_area, k, row);
    // On failure `cur` and `done` still describe the last row that was placed. If this was the
    // first row, `done` is empty and the group is refused below.
    if (!pr.packed) break;
    area finish{pr.below.top - v, u.bottom, u.left, u.right};
    page_info after = std::move(pr.pi);
    // Once a row is placed, the area is no longer an empty largest one. Clearing the flag keeps
    // later rows from being forced in; they can move to the next fragment.
    after.flags.max_page_area = false;
    const bool split = row_is_split(*pr.packed);
    const row_break brk = break_after_row(*pr.packed, row, rows, i + 1, split);
    // Pending material is placed only where the fragment could end: not at an `avoid` junction,
    // and not while a cell spanning rows is still open. The new state and area go into the row's
    // snapshot, so backing up to this row restores them together.
    if (brk != row_break::avoid && pr.pending.empty()) std::tie(after, finish) = place_pending_stuff(cur, after, finish);
    accum += pr.packed->row_fragmn_cost;
    // The snapshot keeps a pointer to the caller's `rows`, so that list must outlive `done`.
    // `pr.packed` is moved from here, which is why the split test, the break and the cost are
    // taken beforehand.
    done.push_back(row_res{k, row, std::move(*pr.packed), row_area, finish, after, accum, &rows, i + 1, brk, s});
    pending = std::move(pr.pending);
    cur = std::move(after);
    if (i + 1 >= rows.size() || split || brk == row_break::always) break;
    u = area{finish.top + v, finish.bottom, finish.left, finish.right};
  }
  if (done.empty()) return nothing(pi, g, cost);
  std::size_t keep = done.size();
  // Backing up matters only if rows are left over. With 5 of 8 rows packed and `avoid` below rows
  // 4 and 5, `keep` falls to 3 and rows 4 and 5 join the rest. If every junction is `avoid`, the
  // group is refused, except in the largest area, where all packed rows are kept so that the table
  // advances.
  if (done.back().has_remain_rows()) {
    while (keep > 0 && done[keep - 1].brk == row_break::avoid) --keep;
    if (keep == 0) {
      if (!pi.flags.max_page_area) return nothing(pi, g, cost);
      keep = done.size();
    }
  }
  // The rows are read no more here: handed over, not copied.
  closed_group closed = proc_last_row_res(table_style, widths, sp, std::move(done), keep);
  return {std::move(closed.res), std::move(closed.borders), std::move(closed.pi), closed.finish, closed.cost};
}

// An empty list also comes back shared. In a mixed list, rows already repeating are taken as they
// are, and only the others are stripped and marked.
prepack::rows repeat_rows(const prepack::rows& rows) {
  const auto is_repeating = [](const prepack::row& r) {
    return std::holds_alternative<prepack::element_type_alt::repeating>(r.row_type);
  };
  // A continuation's header and footer are repeating already: share them.
  if (std::all_of(rows->begin(), rows->end(), is_repeating)) return rows;
  std::vector<prepack::row> out;
  out.reserve(rows->size());
  const prepack::element_type repeating = prepack::element_type_alt::repeating{};
  for (const prepack::row& r : *rows) {
    if (std::holds_alternative<prepack::element_type_alt::repeating>(r.row_type)) {
      out.push_back(r);
      continue;
    }
    out.push_back(set_row_type(repeating, strip_row(r)));
  }
  return out;
}

namespace {

// The packed rows, moved out: a partial result keeps what remains.
std::vector<rowbox> take_rows(res& r) {
  // Only the row boxes leave the result. The `rest` of a partial one stays in place, and
  // `pack_table` reads it afterwards to build the continuation.
  if (auto* f = std::get_if<res_alt::fully>(&r)) return std::move(f->rows);
  if (auto* p = std::get_if<res_alt::partial>(&r)) return std::move(p->rows);
  return {};
}

table_result refused(const page_info& pi, const area& a) { return {0, block::bcontent_res_alt::none{}, pi, a}; }

}  // namespace

table_result pack_table(const css::style::style& table_style, const prepack::computed_table& table,
                        const page_info& pi, const area& a) {
  const flags f = pi.flags;
  const spacing sp{table.table_used_cellspacing.horizontal, table.table_used_cellspacing.vertical};
  const double v = sp.v;
  const column_widths& widths = table.column_widths;
  const std::vector<prepack::row>& header = *table.computed_header;
  const std::vector<prepack::row>& footer = *table.computed_footer;
  // The groups as shared handles: packing a group never copies its rows.
  const prepack::row_seq header_rows(table.computed_header), footer_rows(table.computed_footer);

  // Gives up the special role of header and footer and packs all rows as one body, so they may
  // break anywhere. It runs only in the largest area, since elsewhere a refusal lets the table
  // move on. The recursion ends after one step: the flat table has neither header nor footer, so
  // its body's failure is a plain refusal.
  auto retry_as_body = [&]() -> table_result {
    if (!f.max_page_area) return refused(pi, a);
    prepack::computed_table flat = table;
    std::vector<prepack::row> body = header;
    body.insert(body.end(), table.computed_body.begin(), table.computed_body.end());
    body.insert(body.end(), footer.begin(), footer.end());
    flat.computed_header = {};
    flat.computed_footer = {};
    flat.computed_body = std::move(body);
    return pack_table(table_style, flat, pi, a);
  };

  group_result rh{res_alt::fully{}, {}, pi, a, 0};
  if (!header.empty()) rh = pack_rows(table_style, widths, sp, header_rows, pi, 0, a);
  // `th` is the height the header used, with the spacing above and below it; `dh` is how far the
  // area's foot rose meanwhile, as placed footnotes can make it. `tf` and `df` are the same for
  // the footer.
  const double th = a.top - rh.below.top, dh = rh.below.bottom - a.bottom;
  group_result rf{res_alt::fully{}, {}, rh.pi, rh.below, rh.cost};
  // This first footer run only measures. Its boxes, borders and page state are dropped, and the
  // footer is packed again below the body, once its true position is known.
  if (!footer.empty()) rf = pack_rows(table_style, widths, sp, footer_rows, rh.pi, rh.cost, rh.below);
  const double tf = rh.below.top - rf.below.top, df = rf.below.bottom - rh.below.bottom;
  if (!std::holds_alternative<res_alt::fully>(rh.res) || !std::holds_alternative<res_alt::fully>(rf.res))
    return retry_as_body();

  area body_area = a;
  if (!header.empty()) {
    // One `v` is given back because `pack_rows` takes it off again. With `a.top` = 700, `v` = 2
    // and a header 30 high, `th` is 34 and the body area starts at 668, so its first row starts at
    // 666.
    body_area.top = a.top - (th - v);
    body_area.bottom += dh;
  }
  if (!footer.empty()) body_area.bottom += (tf - v) + df;
  page_info body_pi = rh.pi;
  // The body continues from the header's page state, not that of the footer's trial run. The flags
  // are restored because packing header rows clears `max_page_area`, and the first body row still
  // needs it to be taken on an empty page.
  body_pi.flags = f;
  group_result rb = pack_rows(table_style, widths, sp, table.computed_body, body_pi, rf.cost, body_area);
  if (std::holds_alternative<res_alt::none>(rb.res)) {
    if ((header.empty() && footer.empty()) || !f.max_page_area) return refused(pi, a);
    return retry_as_body();
  }

  group_result fin{res_alt::fully{}, {}, rb.pi, rb.below, rb.cost};
  if (!footer.empty())
    fin = pack_rows(table_style, widths, sp, footer_rows, rb.pi, rb.cost,
                    area{rb.below.top + v, rb.below.bottom - (tf - v) - df, rb.below.left, rb.below.right});
  // The groups' border rows are read here last: moved, not copied.
  std::vector<std::vector<border_box>> all_borders = std::move(rh.borders);
  // The lists must stay in visual order, header, body, footer, because neighbouring rows are
  // joined into shared border lines next.
  all_borders.insert(all_borders.end(), std::make_move_iterator(rb.borders.begin()),
                     std::make_move_iterator(rb.borders.end()));
  all_borders.insert(all_borders.end(), std::make_move_iterator(fin.borders.begin()),
                     std::make_move_iterator(fin.borders.end()));
  tablebox grid{rowboxes(take_rows(rh.res)), rowboxes(take_rows(rb.res)),
                rowboxes(std::holds_alternative<res_alt::fully>(fin.res) ? take_rows(fin.res) : std::vector<rowbox>{}),
                list_of<border_boxes>(join_row_borders(std::move(all_borders)))};
  box_content content = box_content_alt::table{tablebox(std::move(grid))};
  const block::top_bottom edges{a.top, fin.below.top};

  if (const auto* p = std::get_if<res_alt::partial>(&rb.res)) {
    prepack::computed_table rest = table;
    rest.computed_header = repeat_rows(table.computed_header);
    rest.computed_footer = repeat_rows(table.computed_footer);
    rest.computed_body = p->rest;
    if (css::style::box_decoration_break(table_style) == box::box_decoration_break::slice &&
        table.table_used_style) {
      // With `slice` the border is not redrawn at a break, so the continuation loses its top
      // border and rounded top corners. The used style is shared with the present fragment, so a
      // copy is altered.
      used_style::used_style u = *table.table_used_style.ptr();
      const box::radius zero{box::radius_length{0}, box::radius_length{0}};
      u.used_borders.borders_border_top_left_radius = u.used_borders.borders_border_top_right_radius = zero;
      u.used_borders.borders_border_top_style = box::line_style::none;
      rest.table_used_style = decltype(rest.table_used_style)::make(
          used_style::canonical_used_style(std::make_shared<used_style::used_style>(std::move(u))));
    }
    return {fin.cost,
            block::bcontent_res_alt::packed_main{std::move(content),
                                                 block::remaining<prepack::bcontent>{bc::computed_table{std::move(rest)}},
                                                 edges},
            std::move(fin.pi), fin.below};
  }
  return {fin.cost,
          block::bcontent_res_alt::packed_main{
              std::move(content),
              block::all_packed<prepack::bcontent>{block::less_cookie_alt::pack_less_not_yet_implemented{}}, edges},
          std::move(fin.pi), fin.below};
}

}  // namespace zelvar::pack::table
