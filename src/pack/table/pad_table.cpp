#include "pack/table/pad_table.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "pack/block/box_rules.h"
#include "pack/table/cells.h"

namespace zelvar::pack::pad_table {
namespace {

namespace alt = prepack::cell_alt;
using slots = std::vector<prepack::cell>;
using cells::anonymous_table_cell;
using cells::slot_width;

bool collapsing(const css::style::style& s) {
  return css::style::border_collapse(s) == css::box::border_collapse::collapse;
}

struct row_flags {
  bool rowspan = false, colspan = false;
};

// One input row: spans normalised against the rows left in its group,
// paddings resolved, corners squared under collapsing borders.
slots update_cellspan_border_padding(const slots& row, std::int64_t rows_left, bool collapse, double width,
                                     row_flags& flags) {
  slots out;
  out.reserve(row.size());
  for (const auto& slot : row) {
    const auto* real = std::get_if<alt::cell>(&slot);
    if (!real) abort::abort("update_cellspan_border_padding: unexpected cell type.");
    prepack::cell0 c = *real->value;
    const std::int64_t colspan = std::max<std::int64_t>(1, cells::cell_colspan(c));
    std::int64_t rowspan = cells::cell_rowspan(c);
    if (rowspan < 1 || rowspan > rows_left) rowspan = rows_left;
    const used_style::paddings p = box_rules::used_paddings(*c.cell_style, width);
    c.cell_paddings = prepack::paddings{p.top, p.right, p.bottom, p.left};
    if (collapse) {
      // Collapsed cells have square corners; most have them already, and
      // keep their borders record as it is.
      const css::box::borders& now = *c.cell_borders;
      const css::box::radius square{};
      if (!(now.borders_border_bottom_left_radius == square && now.borders_border_bottom_right_radius == square &&
            now.borders_border_top_left_radius == square && now.borders_border_top_right_radius == square)) {
        css::box::borders b = now;
        b.borders_border_bottom_left_radius = b.borders_border_bottom_right_radius = square;
        b.borders_border_top_left_radius = b.borders_border_top_right_radius = square;
        c.cell_borders = std::move(b);
      }
    }
    flags.rowspan |= rowspan > 1;
    flags.colspan |= colspan > 1;
    out.push_back(alt::cell{cells::set_cell_spans(colspan, rowspan, std::move(c))});
  }
  return out;
}

// The placeholders that the row above hands down, with their columns, in
// column order.
std::vector<std::pair<std::int64_t, alt::rowspan>> spans_from(const slots& above) {
  std::vector<std::pair<std::int64_t, alt::rowspan>> out;
  std::int64_t p = 0;
  for (const auto& slot : above) {
    if (const auto* c = std::get_if<alt::cell>(&slot)) {
      const std::int64_t w = cells::cell_colspan(*c->value), r = cells::cell_rowspan(*c->value);
      if (r >= 2) out.push_back({p, alt::rowspan{c->value->cell_style, c->value->cell_borders, w, r - 1}});
      p += w;
    } else if (const auto* s = std::get_if<alt::rowspan>(&slot)) {
      if (s->rowspan2 >= 2) out.push_back({p, alt::rowspan{s->style, s->borders, s->colspan2, s->rowspan2 - 1}});
      p += s->colspan2;
    } else {
      abort::abort("pass_down_rowspan: unexpected cell type.");
    }
  }
  return out;
}

// Places the row above's continuing spans into `below` in one walk: the
// row's own cells fill the columns the spans leave, in order; a cell under
// the start of a span ends there and the span follows it; past the row's
// end, holes are filled with the anonymous cell.
slots pass_down_rowspan(const slots& above, const slots& below) {
  const auto spans = spans_from(above);
  if (spans.empty()) return below;
  slots out;
  out.reserve(below.size() + spans.size());
  std::size_t next = 0;
  std::int64_t b = 0;
  for (const auto& [p, span] : spans) {
    for (;;) {
      if (next == below.size()) {
        if (p < b) abort::abort("insert_rowspan failed.");
        out.insert(out.end(), std::size_t(p - b), anonymous_table_cell());
        break;
      }
      const prepack::cell& slot = below[next];
      if (std::holds_alternative<alt::colspan>(slot)) abort::abort("insert_rowspan: unexpected cell type.");
      const std::int64_t w = slot_width(slot);
      // Spans arrive in column order, so p lies before b only inside the
      // span placed last.
      if (p < b) abort::abort("insert_rowspan failed.");
      if (const auto* c = std::get_if<alt::cell>(&slot)) {
        if (p == b) break;
        if (p < b + w) {
          out.push_back(alt::cell{cells::set_cell_spans(p - b, cells::cell_rowspan(*c->value), *c->value)});
          ++next;
          break;
        }
      } else if (p < b + w) {
        abort::abort("insert_rowspan failed.");
      }
      out.push_back(slot);
      ++next;
      b += w;
    }
    out.push_back(span);
    b = p + span.colspan2;
  }
  out.insert(out.end(), below.begin() + std::ptrdiff_t(next), below.end());
  return out;
}

std::int64_t row_width(const slots& row) {
  std::int64_t w = 0;
  for (const auto& s : row) w += slot_width(s);
  return w;
}

void pad_to(slots& row, std::int64_t width) {
  const std::int64_t w = row_width(row);
  if (w < width) row.insert(row.end(), std::size_t(width - w), anonymous_table_cell());
}

// Borders with a hidden left side, for the placeholders that continue a
// wide cell under collapsing borders: the edge inside a cell is not drawn.
prepack::shared<css::box::borders> hidden_left(const prepack::shared<css::box::borders>& b) {
  if (b->borders_border_left_style == css::box::line_style::hidden) return b;
  css::box::borders v = *b;
  v.borders_border_left_style = css::box::line_style::hidden;
  return v;
}

// One row during column reduction: its slots not yet consumed (with at
// most one placeholder put back in front), its excess over the declared
// columns, and the slots emitted so far.
struct reducing_row {
  const slots* in = nullptr;
  std::size_t next = 0;
  std::optional<prepack::cell> front;
  std::int64_t excess = 0;
  slots out;

  bool has_slots() const { return front || next < in->size(); }
  const prepack::cell& peek() const { return front ? *front : (*in)[next]; }
  prepack::cell take() {
    if (front) {
      prepack::cell c = std::move(*front);
      front.reset();
      return c;
    }
    return (*in)[next++];
  }
};

// Emits one column from a row; a slot wider than one column leaves a
// column-span placeholder for the rest in front of the row.
void emit_column(reducing_row& r, bool collapse) {
  if (!r.has_slots()) {
    r.out.push_back(anonymous_table_cell());
    return;
  }
  prepack::cell slot = r.take();
  auto put_back = [&](alt::colspan rest) {
    if (collapse) rest.borders = hidden_left(rest.borders);
    r.front = prepack::cell{std::move(rest)};
  };
  if (const auto* c = std::get_if<alt::cell>(&slot)) {
    const std::int64_t w = cells::cell_colspan(*c->value);
    if (w > 1) put_back(alt::colspan{c->value->cell_style, c->value->cell_borders, w - 1});
  } else if (const auto* s = std::get_if<alt::rowspan>(&slot)) {
    if (s->colspan2 > 1)
      put_back(alt::colspan{css::style::set_table_row_span(s->style.ptr(), s->rowspan2), s->borders, s->colspan2 - 1});
  } else {
    auto& cs = std::get<alt::colspan>(slot);
    if (cs.colspan1 > 1) put_back(alt::colspan{cs.style, cs.borders, cs.colspan1 - 1});
    cs.colspan1 = 1;
  }
  r.out.push_back(std::move(slot));
}

// Rows with column spans: columns are emitted one at a time across all
// rows, and columns where every row still has slots, sits inside a column
// span and is wider than the declared count are dropped. A span reaching
// past every other row's cells is shortened that way.
std::vector<slots> reduce_columns(std::vector<slots> rows, std::int64_t declared, bool collapse) {
  for (auto& row : rows) pad_to(row, declared);
  std::vector<reducing_row> state(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    state[i].in = &rows[i];
    state[i].excess = std::max<std::int64_t>(0, row_width(rows[i]) - declared);
  }
  for (;;) {
    bool any = false, all_colspan = true;
    std::int64_t k = std::numeric_limits<std::int64_t>::max();
    for (const auto& r : state) {
      if (!r.has_slots()) continue;
      any = true;
      const auto* cs = std::get_if<alt::colspan>(&r.peek());
      if (!cs) {
        all_colspan = false;
        break;
      }
      k = std::min({k, cs->colspan1, r.excess});
    }
    if (!any) break;
    if (all_colspan && k >= 1) {
      for (auto& r : state) {
        if (!r.has_slots()) continue;
        auto* cs = r.front ? std::get_if<alt::colspan>(&*r.front) : nullptr;
        if (!cs) abort::abort("reduce_front_cell_colspan: unexpected cell type");
        if (cs->colspan1 == k)
          r.front.reset();
        else
          cs->colspan1 -= k;
        r.excess -= k;
      }
      continue;
    }
    for (auto& r : state) emit_column(r, collapse);
  }
  std::vector<slots> out;
  out.reserve(rows.size());
  for (auto& r : state) {
    // Each real cell and row-span placeholder covers itself and the
    // column-span placeholders right after it.
    std::int64_t following = 0;
    for (auto it = r.out.rbegin(); it != r.out.rend(); ++it) {
      if (std::holds_alternative<alt::colspan>(*it)) {
        ++following;
        continue;
      }
      if (auto* c = std::get_if<alt::cell>(&*it)) {
        if (cells::cell_colspan(*c->value) != following + 1)
          c->value = cells::set_cell_spans(following + 1, cells::cell_rowspan(*c->value), *c->value);
      } else if (auto* s = std::get_if<alt::rowspan>(&*it)) {
        s->colspan2 = following + 1;
      }
      following = 0;
    }
    out.push_back(std::move(r.out));
  }
  return out;
}

}  // namespace

padded_table pad_table(std::int64_t declared, const css::style::style& table_style, const prepack::table& table,
                       double width) {
  const bool collapse = collapsing(table_style);
  std::vector<const prepack::rowgroup*> groups;
  if (table.header) groups.push_back(&*table.header);
  for (const auto& g : *table.body) groups.push_back(&g);
  if (table.footer) groups.push_back(&*table.footer);

  // Spans are normalised and carried down one group at a time, so a row
  // span never leaves its group.
  std::vector<slots> rows;
  bool any_colspan = false;
  for (const auto* g : groups) {
    const auto& in = *g->rowgroup_content;
    const std::size_t first = rows.size();
    row_flags flags;
    for (std::size_t i = 0; i < in.size(); ++i)
      rows.push_back(update_cellspan_border_padding(*in[i].row_content, std::int64_t(in.size() - i), collapse,
                                                    width, flags));
    any_colspan |= flags.colspan;
    if (flags.rowspan)
      for (std::size_t i = first + 1; i < rows.size(); ++i) rows[i] = pass_down_rowspan(rows[i - 1], rows[i]);
  }

  if (!any_colspan) {
    std::int64_t c = declared;
    for (const auto& r : rows) c = std::max(c, row_width(r));
    for (auto& r : rows) pad_to(r, c);
  } else {
    rows = reduce_columns(std::move(rows), declared, collapse);
  }

  padded_table out;
  out.columns = rows.empty() ? 0 : std::int64_t(rows.front().size());
  std::size_t next = 0;
  for (const auto* g : groups) {
    prepack::rowgroup group = *g;
    std::vector<prepack::row> padded;
    padded.reserve(g->rowgroup_content->size());
    for (const auto& row : *g->rowgroup_content) {
      if (next == rows.size()) abort::abort("pad_table/change_cells failed.");
      prepack::row r = row;
      r.row_content = std::move(rows[next++]);
      padded.push_back(std::move(r));
    }
    group.rowgroup_content = std::move(padded);
    out.groups.push_back(std::move(group));
  }
  return out;
}

}  // namespace zelvar::pack::pad_table
