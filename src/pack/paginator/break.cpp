/*
 * Merges the breaks that meet at a junction: page values go through combine_page_breaks, column
 * breaks are or-ed, and both travel in one packed word. A row junction is then reduced to three
 * outcomes. A row group hands its outer breaks to its first and last row.
 */
#include "pack/paginator/break.h"

#include "css/style/style.h"

namespace zelvar::pack::break_ {

using css::box::page_break;
using prepack::break_::combine_page_breaks;

// The mask keeps three bits, so a page value must lie in 0 to 7 to read back unchanged. Page value
// 3 with a column break packs to 3 << 1 | 1 = 7.
page_col_break page_col_break::make(page_break page, css::box::column_break column) {
  return page_col_break{static_cast<std::uint8_t>((static_cast<unsigned>(page) & 7u) << 1 |
                                                  (column == css::box::column_break::always ? 1u : 0u))};
}

namespace {
page_col_break with(page_break page, bool column) {
  return page_col_break::make(page, column ? css::box::column_break::always : css::box::column_break::auto_);
}
}  // namespace

page_col_break combine(page_col_break a, page_col_break b) {
  return with(combine_page_breaks(a.page(), b.page()), a.column() || b.column());
}

page_col_break join_breaks(bool in_columns, page_col_break a, page_col_break b) {
  return with(combine_page_breaks(a.page(), b.page()), a.column() || (!in_columns && b.column()));
}

page_break effective_break(bool in_columns, page_col_break v) {
  if (in_columns && v.column()) return page_break::always;
  return v.page();
}

row_break row_junction(const prepack::row_breaks& row, page_col_break cell_after, page_col_break following_before) {
  const page_break f = combine_page_breaks(combine_page_breaks(row.page_after(), cell_after.page()), following_before.page());
  // A column break from any of the three sources beats avoid, and which kind of forced page break
  // it was is dropped here.
  if (css::box::is_forced_page_break(f) || row.column_after() || cell_after.column() || following_before.column())
    return row_break::always;
  return f == page_break::avoid ? row_break::avoid : row_break::auto_;
}

std::vector<prepack::row_breaks> spread_rowgroup_breaks(const css::style::style& s,
                                                        std::vector<prepack::row_breaks> rows) {
  // front() and back() below need at least one row; with none, the group's own breaks go nowhere.
  if (rows.empty()) return rows;
  const page_break inside = css::style::page_break_inside(s);
  struct parts {
    page_break before, after, inside;
    bool column_before, column_after;
  };
  std::vector<parts> p;
  p.reserve(rows.size());
  for (const auto& r : rows)
    p.push_back({r.page_before(), r.page_after(), combine_page_breaks(inside, r.page_inside()), r.column_before(),
                 r.column_after()});
  p.front().before = combine_page_breaks(css::style::page_break_before(s), p.front().before);
  p.front().column_before = p.front().column_before || css::style::column_break_before(s) == css::box::column_break::always;
  p.back().after = combine_page_breaks(css::style::page_break_after(s), p.back().after);
  p.back().column_after = p.back().column_after || css::style::column_break_after(s) == css::box::column_break::always;
  // The first row's before and the last row's after are skipped because they lie on the group's
  // edge. With three rows this changes after on rows 0 and 1 and before on rows 1 and 2.
  if (inside == page_break::avoid && p.size() > 1) {
    for (std::size_t i = 0; i + 1 < p.size(); ++i) p[i].after = combine_page_breaks(page_break::avoid, p[i].after);
    for (std::size_t i = 1; i < p.size(); ++i) p[i].before = combine_page_breaks(page_break::avoid, p[i].before);
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = prepack::row_breaks::make(p[i].before, p[i].after, p[i].inside, p[i].column_before, p[i].column_after);
  return rows;
}

}  // namespace zelvar::pack::break_
