/*
 * Chains the footnote and float placers into one function for the page and one for a column,
 * handing the page state and areas from step to step, and puts both into the registry block layout
 * calls through.
 */
#include "pack/furniture/page_stuff_stages.h"

#include "pack/furniture/footnotes.h"
#include "pack/furniture/page_floats.h"

namespace zelvar::pack::furniture {
namespace {

std::pair<page_info, areas::areas> place_on_page(const page_info& pi, const areas::areas& a) {
  const footnotes::fit_repeat first(pi);
  auto [p1, a1, n1] = footnotes::fit_page_footnotes(pi, a);
  auto [p2, a2, placed] = page_floats::place_page_floats(p1, a1);
  // When a repeat is judged futile, the float step's result stands and the second footnote fit is
  // not run.
  if (first.futile(n1, p1, a1, p2, a2)) return {p2, a2};
  auto [p3, a3, n3] = footnotes::fit_page_footnotes(p2, a2);
  return {p3, a3};
}

std::pair<page_info, areas::areas> place_in_column(const page_info& pi, const areas::areas& a) {
  // Outside a column there is no key to place by, so both go back unchanged.
  if (!pi.general->column_id) return {pi, a};
  const std::int64_t key = *pi.general->column_id;
  auto [p1, a1, n1] = footnotes::fit_column_footnotes(pi, a, key);
  auto [p2, a2, placed] = page_floats::place_column_floats(p1, a1, key);
  auto [p3, a3, n3] = footnotes::fit_column_footnotes(p2, a2, key);
  return {p3, a3};
}

}  // namespace

stages::registry with_page_stuff(stages::registry r) {
  r.place_page_stuff = place_on_page;
  r.place_column_stuff = place_in_column;
  return r;
}

void install_page_stuff() { stages::set_stages(with_page_stuff(stages::stages())); }

}  // namespace zelvar::pack::furniture
