#include "paint/table.h"

#include <algorithm>
#include <span>

namespace zelvar::writepdf::table {

using border::which_border;
using matrix::point;

bool has_border_grid(const pack::list_of<pack::border_boxes>& grid) {
  for (const auto& row : *grid)
    if (!row->empty()) return true;
  return false;
}

namespace {

struct side_fields {
  css::box::line_style style;
  double width;
  const css::color::color* color;
};

side_fields side_of(const css::box::borders& b, which_border w) {
  switch (w) {
    case which_border::top_border:
      return {b.borders_border_top_style, b.borders_border_top_width.value, &b.borders_border_top_color};
    case which_border::bottom_border:
      return {b.borders_border_bottom_style, b.borders_border_bottom_width.value, &b.borders_border_bottom_color};
    case which_border::left_border:
      return {b.borders_border_left_style, b.borders_border_left_width.value, &b.borders_border_left_color};
    case which_border::right_border: break;
  }
  return {b.borders_border_right_style, b.borders_border_right_width.value, &b.borders_border_right_color};
}

bool same_side(const pack::border_box& a, const pack::border_box& b, which_border w) {
  const auto x = side_of(a.collapsed_borders, w), y = side_of(b.collapsed_borders, w);
  return x.style == y.style && x.width == y.width && *x.color == *y.color;
}

// A run of two or more entries as one: it keeps the first entry's borders
// and reaches to the far edge of the last, whose far side it takes.
pack::border_box merge_run(const pack::border_box& first, const pack::border_box& last, bool along_row) {
  pack::border_box m = first;
  if (along_row) {
    m.border_box_w = last.border_box_x + last.border_box_w - m.border_box_x;
    m.collapsed_borders.borders_border_right_style = last.collapsed_borders.borders_border_right_style;
    m.collapsed_borders.borders_border_right_width = last.collapsed_borders.borders_border_right_width;
  } else {
    m.border_box_h = m.border_box_y - (last.border_box_y - last.border_box_h);
    m.collapsed_borders.borders_border_bottom_style = last.collapsed_borders.borders_border_bottom_style;
    m.collapsed_borders.borders_border_bottom_width = last.collapsed_borders.borders_border_bottom_width;
  }
  return m;
}

std::optional<border::border_params> record_of(metadata::color_options opts, which_border w,
                                               const pack::border_box& e) {
  const auto f = side_of(e.collapsed_borders, w);
  auto c = border::side_color(opts, f.style, *f.color, f.width);
  if (!c) return std::nullopt;
  const double x = e.border_box_x, y = e.border_box_y, W = e.border_box_w, H = e.border_box_h;
  const auto rects = border::segment_rects(e.collapsed_borders, {x, y}, W, H);
  auto edge = [&](std::size_t k) -> border::border_path {
    const auto& r = rects[k];
    switch (w) {
      case which_border::top_border: return {std::nullopt, r.tl, r.tr, std::nullopt};
      case which_border::right_border: return {std::nullopt, r.tr, r.br, std::nullopt};
      case which_border::bottom_border: return {std::nullopt, r.br, r.bl, std::nullopt};
      case which_border::left_border: break;
    }
    return {std::nullopt, r.bl, r.tl, std::nullopt};
  };
  const double half = f.width / 2;
  point start, end;
  switch (w) {
    case which_border::top_border: start = {x, y - half}, end = {x + W, y - half}; break;
    case which_border::bottom_border: start = {x + W, y - H + half}, end = {x, y - H + half}; break;
    case which_border::left_border: start = {x + half, y - H}, end = {x + half, y}; break;
    case which_border::right_border: start = {x + W - half, y}, end = {x + W - half, y - H}; break;
  }
  return border::border_params{w, start, end, *f.color, *c, f.style, f.width, edge(0), edge(1), edge(2), edge(3),
                               edge(4)};
}

// The records of a line of the grid read in place, handed to `put` one a
// run in order: a grid is walked along its rows and its columns, and a
// border box is large (its borders and their colours), so no line is
// copied to be walked, nor a run of one entry merged into a copy.
template <class Put>
void each_side_record(metadata::color_options opts, which_border side, std::span<const pack::border_box* const> entries,
                      const Put& put) {
  const bool along_row = side == which_border::top_border || side == which_border::bottom_border;
  std::size_t begin = 0;
  auto flush = [&](std::size_t end) {
    if (end - begin == 1)
      put(record_of(opts, side, *entries[begin]));
    else if (end > begin)
      put(record_of(opts, side, merge_run(*entries[begin], *entries[end - 1], along_row)));
    begin = end;
  };
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i > begin && !same_side(*entries[i - 1], *entries[i], side)) flush(i);
  flush(entries.size());
}

// The records that paint something of a line, appended to `into`: the grid
// is painted from these alone, and a list of every run's record for each
// line, made to be moved over (what edge_side_records still makes for its
// tests), cost each line an allocation of large records and their moves.
void add_side_records(std::vector<border::border_params>& into, metadata::color_options opts, which_border side,
                      std::span<const pack::border_box* const> entries) {
  each_side_record(opts, side, entries, [&](std::optional<border::border_params>&& r) {
    if (r) into.push_back(std::move(*r));
  });
}

using line = std::vector<const pack::border_box*>;

}  // namespace

std::vector<std::optional<border::border_params>> edge_side_records(metadata::color_options opts, which_border side,
                                                                    const std::vector<pack::border_box>& entries) {
  line l;
  l.reserve(entries.size());
  for (const auto& e : entries) l.push_back(&e);
  // Every run's record; painting reads only the records that draw, through
  // add_side_records, from the same walk.
  std::vector<std::optional<border::border_params>> out;
  out.reserve(l.size());
  each_side_record(opts, side, l, [&](std::optional<border::border_params>&& r) { out.push_back(std::move(r)); });
  return out;
}

std::vector<gir::graphics_object> paint_border_grid(metadata::color_options opts, gir::conversion conv,
                                                    const pack::list_of<pack::border_boxes>& grid) {
  std::vector<gir::graphics_object> out;
  if (!has_border_grid(grid)) return out;
  std::vector<line> rows, cols;
  rows.reserve(grid->size());
  for (const auto& r : *grid) {
    line& l = rows.emplace_back();
    l.reserve(r->size());
    for (const auto& e : *r) l.push_back(&e);
  }
  // Columns: the k-th entries of the rows that have one.
  for (std::size_t k = 0;; ++k) {
    line col;
    for (const auto& r : rows)
      if (k < r.size()) col.push_back(r[k]);
    if (col.empty()) break;
    cols.push_back(std::move(col));
  }
  // Each line's records are made for its drawing alone.
  auto paint = [&](std::vector<border::border_params>& records) {
    if (records.empty()) return;
    auto g = border::paint_sides(opts, conv, std::move(records));
    if (!gir::is_empty(g)) out.push_back(g);
  };
  auto edges = [&](const std::vector<line>& lines, which_border first_side,
                   which_border second_side) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::vector<border::border_params> a, b;
      if (i > 0) add_side_records(a, opts, first_side, lines[i]);
      paint(a);
      if (i + 1 < lines.size()) add_side_records(b, opts, second_side, lines[i]);
      paint(b);
    }
  };
  edges(rows, which_border::top_border, which_border::bottom_border);
  edges(cols, which_border::left_border, which_border::right_border);
  std::vector<border::border_params> outline;
  add_side_records(outline, opts, which_border::left_border, cols.front());
  add_side_records(outline, opts, which_border::top_border, rows.front());
  add_side_records(outline, opts, which_border::right_border, cols.back());
  add_side_records(outline, opts, which_border::bottom_border, rows.back());
  paint(outline);
  return out;
}

}  // namespace zelvar::writepdf::table
