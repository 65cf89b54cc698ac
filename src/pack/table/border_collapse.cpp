#include "pack/table/border_collapse.h"

#include "prepack/prepack.h"  // cells compare by their blocks

#include <optional>
#include <utility>

#include "pack/table/cells.h"

namespace zelvar::pack::border_collapse {
namespace {

namespace box = css::box;
using box::line_style;

// Strongest first; none and hidden never reach the ranking.
int rank(line_style s) {
  switch (s) {
    case line_style::double_: return 8;
    case line_style::solid: return 7;
    case line_style::dashed: return 6;
    case line_style::dotted: return 5;
    case line_style::ridge: return 4;
    case line_style::outset: return 3;
    case line_style::groove: return 2;
    case line_style::inset: return 1;
    case line_style::none:
    case line_style::hidden: return 0;
  }
  return 0;
}

// Whether the first of two sides wins over the second: the choice
// stronger_border makes, read from the fields in place. The passes below
// meet every edge of the grid several times and a side's colour is a
// variant, so they decide on the fields and copy only the side that moves.
bool first_stronger(line_style a_style, const float_util::boxed_float& a_width, line_style b_style,
                    const float_util::boxed_float& b_width) {
  if (a_style == line_style::hidden) return true;
  if (a_style == line_style::none) return false;
  if (b_style == line_style::hidden) return false;
  if (b_style == line_style::none) return true;
  if (a_width.value > b_width.value) return true;
  if (b_width.value > a_width.value) return false;
  return rank(a_style) > rank(b_style);
}

// One side's fields of a borders record.
struct side_fields {
  css::color::color box::borders::*color;
  line_style box::borders::*style;
  float_util::boxed_float box::borders::*width;
};
side_fields fields_of(which w) {
  switch (w) {
    case which::top:
      return {&box::borders::borders_border_top_color, &box::borders::borders_border_top_style,
              &box::borders::borders_border_top_width};
    case which::bottom:
      return {&box::borders::borders_border_bottom_color, &box::borders::borders_border_bottom_style,
              &box::borders::borders_border_bottom_width};
    case which::left:
      return {&box::borders::borders_border_left_color, &box::borders::borders_border_left_style,
              &box::borders::borders_border_left_width};
    case which::right: break;
  }
  return {&box::borders::borders_border_right_color, &box::borders::borders_border_right_style,
          &box::borders::borders_border_right_width};
}

// Side `fa` of `a` wins over side `fb` of `b`.
bool wins(const box::borders& a, const side_fields& fa, const box::borders& b, const side_fields& fb) {
  return first_stronger(a.*fa.style, a.*fa.width, b.*fb.style, b.*fb.width);
}
bool same_side(const box::borders& a, const side_fields& fa, const box::borders& b, const side_fields& fb) {
  return a.*fa.color == b.*fb.color && a.*fa.style == b.*fb.style && a.*fa.width == b.*fb.width;
}
// Side `ft` of `to` takes side `ff` of `from`, painted or not.
void take_side(box::borders& to, const side_fields& ft, const box::borders& from, const side_fields& ff,
               bool painted) {
  to.*ft.color = painted ? from.*ff.color : css::color::color{css::color::computed::transparent{}};
  to.*ft.style = from.*ff.style;
  to.*ft.width = from.*ff.width;
}

// The four sides of an entry against the enclosing borders `e`, only on
// the sides where the entry touches the enclosing element's edge. The
// entry keeps a side it wins (a tie goes to it) and takes the enclosing
// one otherwise, as set_side with stronger_border would leave it.
void against(box::borders& b, const box::borders& e, bool first_top, bool last_bottom, bool first_left,
             bool last_right) {
  auto meet = [&](which w, bool on) {
    if (!on) return;
    const side_fields f = fields_of(w);
    if (wins(e, f, b, f)) take_side(b, f, e, f, true);
  };
  meet(which::top, first_top);
  meet(which::bottom, last_bottom);
  meet(which::left, first_left);
  meet(which::right, last_right);
}

}  // namespace

box::border side(const box::borders& b, which w) {
  switch (w) {
    case which::top: return {b.borders_border_top_color, b.borders_border_top_style, b.borders_border_top_width};
    case which::bottom:
      return {b.borders_border_bottom_color, b.borders_border_bottom_style, b.borders_border_bottom_width};
    case which::left: return {b.borders_border_left_color, b.borders_border_left_style, b.borders_border_left_width};
    case which::right:
      return {b.borders_border_right_color, b.borders_border_right_style, b.borders_border_right_width};
  }
  return {};
}

void set_side(box::borders& b, which w, const box::border& v) {
  switch (w) {
    case which::top:
      b.borders_border_top_color = v.border_color, b.borders_border_top_style = v.border_style;
      b.borders_border_top_width = v.border_width;
      break;
    case which::bottom:
      b.borders_border_bottom_color = v.border_color, b.borders_border_bottom_style = v.border_style;
      b.borders_border_bottom_width = v.border_width;
      break;
    case which::left:
      b.borders_border_left_color = v.border_color, b.borders_border_left_style = v.border_style;
      b.borders_border_left_width = v.border_width;
      break;
    case which::right:
      b.borders_border_right_color = v.border_color, b.borders_border_right_style = v.border_style;
      b.borders_border_right_width = v.border_width;
      break;
  }
}

box::border stronger_border(const box::border& a, const box::border& b) {
  return first_stronger(a.border_style, a.border_width, b.border_style, b.border_width) ? a : b;
}

prepack::colgroups collapse_column_borders(const css::style::style& table_style, const prepack::colgroups& groups) {
  const box::borders& t = *table_style.borders;
  prepack::colgroups out = groups;
  for (std::size_t j = 0; j < out.size(); ++j) {
    box::borders g = *out[j].colgroup_style->borders;
    against(g, t, true, true, j == 0, j + 1 == out.size());
    auto& cols = out[j].cols;
    for (std::size_t k = 0; k < cols.size(); ++k) {
      box::borders b = *cols[k].col_borders;
      against(b, g, true, true, k == 0, k + 1 == cols.size());
      if (!(b == *cols[k].col_borders)) cols[k].col_borders = std::move(b);
    }
  }
  return out;
}

std::vector<prepack::row> collapse_row_borders(box::direction direction, const std::vector<prepack::col>& columns,
                                               const std::vector<prepack::rowgroup>& groups) {
  std::vector<prepack::row> rows;
  // The working borders of every entry, row by row, indexed by column.
  std::vector<std::vector<box::borders>> grid;
  std::size_t n_c = columns.size();
  for (const auto& g : groups) {
    const box::borders& rg = *g.rowgroup_style->borders;
    const auto& in = *g.rowgroup_content;
    for (std::size_t r = 0; r < in.size(); ++r) {
      box::borders rb = *in[r].row_style->borders;
      against(rb, rg, r == 0, r + 1 == in.size(), true, true);
      const auto& entries = *in[r].row_content;
      std::vector<box::borders> line;
      line.reserve(entries.size());
      for (std::size_t p = 0; p < entries.size(); ++p) {
        box::borders e = cells::entry_borders(entries[p]);
        against(e, rb, true, true, p == 0, p + 1 == n_c);
        line.push_back(std::move(e));
      }
      grid.push_back(std::move(line));
      rows.push_back(in[r]);
    }
  }

  const std::size_t n = grid.size();
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < grid[r].size() && c < n_c; ++c)
      against(grid[r][c], *columns[c].col_borders, r == 0, r + 1 == n, true, true);

  // A shared vertical edge: the winner, stronger_border(bl, ar) left to
  // right and stronger_border(ar, bl) right to left, goes unpainted onto the
  // side that lost. When the two sides are equal, the right entry's left
  // side is the one left unpainted, whichever entry the tie went to; if the
  // tie went to it, it keeps its own width, whose bits (a zero's sign) may
  // differ from the equal one's, as stronger_border handed it back.
  const side_fields right = fields_of(which::right), left = fields_of(which::left);
  for (auto& line : grid)
    for (std::size_t c = 1; c < line.size(); ++c) {
      box::borders& a = line[c - 1];
      box::borders& b = line[c];
      const bool ar_wins = direction == box::direction::rtl ? wins(a, right, b, left) : !wins(b, left, a, right);
      if (ar_wins)
        take_side(b, left, a, right, false);
      else if (same_side(b, left, a, right))
        b.*left.color = css::color::color{css::color::computed::transparent{}};
      else
        take_side(a, right, b, left, false);
    }

  // Columns top to bottom; a row too short for column c breaks the chain
  // with an empty entry of its own that is not written back.
  std::size_t widest = 0;
  for (const auto& line : grid) widest = std::max(widest, line.size());
  const box::borders empty = cells::entry_borders(cells::anonymous_table_cell());
  const side_fields top = fields_of(which::top), bottom = fields_of(which::bottom);
  for (std::size_t c = 0; c < std::max(n_c, widest); ++c) {
    box::borders missing_above;
    box::borders* upper = nullptr;
    for (std::size_t r = 0; r < n; ++r) {
      box::borders* e = nullptr;
      std::optional<box::borders> missing;  // made only for a row too short
      if (c < grid[r].size()) {
        e = &grid[r][c];
        const box::borders& row = *rows[r].row_style->borders;
        against(*e, row, true, true, false, false);
      } else {
        e = &missing.emplace(empty);
      }
      // A shared horizontal edge carries stronger_border(lt, ub) on both
      // sides: the upper entry's when it wins or ties, else the lower's.
      if (upper) {
        if (!wins(*e, top, *upper, bottom))
          take_side(*e, top, *upper, bottom, true);
        else if (!same_side(*e, top, *upper, bottom))
          take_side(*upper, bottom, *e, top, true);
      }
      if (missing) {
        missing_above = std::move(*missing);
        upper = &missing_above;
      } else {
        upper = e;
      }
    }
  }

  for (std::size_t r = 0; r < n; ++r) {
    const auto& entries = *rows[r].row_content;
    std::vector<prepack::cell> updated;
    updated.reserve(entries.size());
    for (std::size_t c = 0; c < entries.size(); ++c) {
      // The grid is read no more: a changed entry takes its borders over.
      if (grid[r][c] == cells::entry_borders(entries[c]))
        updated.push_back(entries[c]);
      else
        updated.push_back(cells::set_entry_borders(entries[c], std::move(grid[r][c])));
    }
    rows[r].row_content = std::move(updated);
  }
  return rows;
}

}  // namespace zelvar::pack::border_collapse
