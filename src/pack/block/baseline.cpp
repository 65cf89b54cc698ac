/*
 * Finds the baseline, as a page y coordinate, that packed content offers to whatever aligns with
 * it. Two mutually recursive searches walk the content tree, one from the front for the first
 * baseline and one from the back for the last, and both leave kinds they don't handle to a shared
 * leaf function. The public functions choose between them: block and list queries take the first
 * baseline, while inline-level boxes mostly take the last, with rules of their own for inline flex
 * and inline tables. An empty result means that no baseline was found, and the searches then move
 * on to the next sibling.
 */
#include "pack/block/baseline.h"

#include <vector>

#include "base/stack_guard.h"
#include "css/style/queries.h"

namespace zelvar::pack::baseline {
namespace {

namespace bx = box_content_alt;
using opt = std::optional<double>;

// A box without a style counts as in flow. Both list searches skip boxes out of flow, so a float
// or an absolutely positioned box never lends its baseline to its parent.
bool in_flow(const box& b) { return !b.box_style || css::style::queries::is_in_flow(*b.box_style); }

opt first_of(const box_content& c);
opt last_of(const box_content& c);

// A child without a baseline does not end the search; the next one in flow is tried.
opt first_in(const std::vector<box>& list) {
  for (const box& b : list)
    if (in_flow(b))
      if (opt y = first_of(b.box_content)) return y;
  return std::nullopt;
}

opt last_in(const std::vector<box>& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (in_flow(*it))
      if (opt y = last_of(it->box_content)) return y;
  return std::nullopt;
}

// Joins the columns' boxes in order, so that a search runs on into the next column when one gives
// nothing. The boxes are copied, which is fine for the callers, since they keep only the number
// found.
std::vector<box> column_boxes(const multicols& m) {
  std::vector<box> out;
  for (const columnbox& c : *m.columns) out.insert(out.end(), c.column_content->begin(), c.column_content->end());
  return out;
}

// Header rows come first and footer rows last, whatever the body holds, so the front and back of
// the result are the table's outer rows and an index counts across all three groups.
std::vector<rowbox> all_rows(const tablebox& t) {
  std::vector<rowbox> rows(t.thead->begin(), t.thead->end());
  rows.insert(rows.end(), t.tbody->begin(), t.tbody->end());
  rows.insert(rows.end(), t.tfoot->begin(), t.tfoot->end());
  return rows;
}

// What every content kind without a search of its own gives.
opt leaf_baseline(const box_content& c) {
  if (const auto* s = std::get_if<bx::svg>(&c)) {
    const svgbox& d = *s->drawing;
    if (!d.svgbox_ud) return std::nullopt;
    const double u = d.svgbox_ud->first, dn = d.svgbox_ud->second;
    // Written as a negated test so that a NaN sum is refused along with zero and negative ones,
    // before the division below.
    if (!(u + dn > 0)) return std::nullopt;
    // The pair splits the drawing's height in proportion, measured down from its top. With 3 and
    // 1, a height of 40 and a top at 100, the baseline lies at 100 - 3 * 40 / 4 = 70.
    return d.svgbox_pos.y - u * d.svgbox_size.h / (u + dn);
  }
  if (const auto* f = std::get_if<bx::form_control_placeholder>(&c)) {
    if (f->control->formcontrolbox_base) return double(*f->control->formcontrolbox_base);
    return std::nullopt;
  }
  return std::nullopt;
}

// Each level of nesting passes through here or through `last_of`, so both run their body under the
// stack guard: deeply nested content would otherwise be limited by the native stack.
opt first_of(const box_content& c) {
  return stack_guard::run([&]() -> opt {
    if (const auto* w = std::get_if<bx::with_abs>(&c)) return first_of(*w->content);
    if (const auto* b = std::get_if<bx::boxes>(&c)) return first_in(*b->children);
    if (const auto* t = std::get_if<bx::table_anony_box>(&c)) return first_in(*t->children);
    // The first row's stored baseline is taken as it is, without looking into the cells; `last_of`
    // searches the cells instead.
    if (const auto* t = std::get_if<bx::table>(&c)) {
      const std::vector<rowbox> rows = all_rows(*t->grid);
      if (rows.empty()) return std::nullopt;
      return double(rows.front().row_base);
    }
    if (const auto* f = std::get_if<bx::flex>(&c)) {
      if (f->lines->empty()) return std::nullopt;
      return double(f->lines->front().flexlinebox_baseline);
    }
    if (const auto* p = std::get_if<bx::para>(&c)) {
      // Paragraph items that are not lines are passed over; a paragraph without lines has no
      // baseline.
      for (const parabox& item : *p->items)
        if (const auto* l = std::get_if<linebox>(&item)) return double(l->linebox_base);
      return std::nullopt;
    }
    if (const auto* l = std::get_if<bx::list>(&c)) return first_in(*l->item->list_content);
    if (const auto* m = std::get_if<bx::columns>(&c)) return first_in(column_boxes(*m->cols));
    return leaf_baseline(c);
  });
}

opt last_of(const box_content& c) {
  return stack_guard::run([&]() -> opt {
    if (const auto* w = std::get_if<bx::with_abs>(&c)) return last_of(*w->content);
    if (const auto* b = std::get_if<bx::boxes>(&c)) return last_in(*b->children);
    if (const auto* t = std::get_if<bx::table_anony_box>(&c)) return last_in(*t->children);
    if (const auto* l = std::get_if<bx::list>(&c)) return last_in(*l->item->list_content);
    if (const auto* m = std::get_if<bx::columns>(&c)) return last_in(column_boxes(*m->cols));
    if (const auto* p = std::get_if<bx::para>(&c)) {
      for (auto it = p->items->rbegin(); it != p->items->rend(); ++it)
        if (const auto* l = std::get_if<linebox>(&*it)) return double(l->linebox_base);
      return std::nullopt;
    }
    // Rows are tried from the bottom up, so an empty last row falls back to the one above. A row's
    // content comes back through the row case below, which tries its cells from the last to the
    // first.
    if (const auto* t = std::get_if<bx::table>(&c)) {
      const std::vector<rowbox> rows = all_rows(*t->grid);
      for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (opt y = last_of(it->row_content.box_content)) return y;
      return std::nullopt;
    }
    if (const auto* r = std::get_if<bx::table_row>(&c)) {
      for (auto it = r->cells->rbegin(); it != r->cells->rend(); ++it)
        if (opt y = last_of(it->tablecell_content.box_content)) return y;
      return std::nullopt;
    }
    // Only the last line is searched, through its items; unlike in `first_of`, the line's stored
    // baseline is not used, so items without a baseline give none.
    if (const auto* f = std::get_if<bx::flex>(&c)) {
      if (f->lines->empty()) return std::nullopt;
      const boxes& items = f->lines->back().flexlinebox_items;
      return last_in(*items);
    }
    return leaf_baseline(c);
  });
}

bool same_mode(const css::style::style& a, const css::style::style& b) {
  return css::style::writing_mode(a) == css::style::writing_mode(b);
}

// Not below the box's own bottom.
opt within(const box& b, opt y) {
  // y points up, so the bottom is the top less the height. For a top at 100 and a height of 40, a
  // baseline at 60 is kept and one at 55 is dropped.
  if (y && *y >= b.box_y - b.box_h) return y;
  return std::nullopt;
}

}  // namespace

std::optional<double> box_baseline(const box& b) {
  if (!in_flow(b)) return std::nullopt;
  return first_of(b.box_content);
}

std::optional<double> first_baseline_in(const boxes& list) { return first_in(*list); }

// `p` is the style whose writing mode the box must fit. A flex or table display whose content is
// of another kind falls through to the general rule at the end.
std::optional<double> inline_box_baseline(const css::style::style& p, const box& b) {
  if (!b.box_style) return std::nullopt;
  const css::style::style& s = *b.box_style;
  const css::box::display_kind kind = s.display.kind;
  if (kind == css::box::display_kind::inline_flex) {
    if (const auto* f = std::get_if<bx::flex>(&b.box_content)) {
      if (f->lines->empty()) return std::nullopt;
      // With `wrap-reverse` the line stored last is used in place of the first.
      const bool reversed = css::style::flex_wrap(s) == css::box::flex_wrap::flex_wrap_reverse;
      const flexlinebox& line = reversed ? f->lines->back() : f->lines->front();
      const css::box::flex_direction fd = css::style::flex_direction(s);
      const bool row = fd == css::box::flex_direction::flex_row || fd == css::box::flex_direction::flex_row_reverse;
      // True for a row in the same writing mode or a column in a different one; the line's own
      // baseline then serves. In the other two cases the line's first item gives its last
      // baseline, provided its writing mode matches `p`.
      if (same_mode(s, p) == row) return double(line.flexlinebox_baseline);
      if (line.flexlinebox_items->empty()) return std::nullopt;
      const box& item = line.flexlinebox_items->front();
      if (!item.box_style || !same_mode(*item.box_style, p)) return std::nullopt;
      return within(item, last_of(item.box_content));
    }
  }
  if (kind == css::box::display_kind::inline_table) {
    if (const auto* w = std::get_if<bx::table_anony_box>(&b.box_content)) {
      if (!same_mode(s, p)) return std::nullopt;
      // Children that are not tables are skipped, and the first table found settles the result.
      for (const box& t : *w->children) {
        const auto* table = std::get_if<bx::table>(&t.box_content);
        if (table == nullptr) continue;
        // Rows count from 1, or from the end when negative, and 0 asks for no baseline. Of 5 rows,
        // 2 gives index 1, -1 gives index 4, and both 7 and -6 are out of range. A table without a
        // style uses its first row.
        const std::int64_t n = t.box_style ? css::style::table_baseline(*t.box_style) : 1;
        if (n == 0) return std::nullopt;
        const std::vector<rowbox> rows = all_rows(*table->grid);
        if (rows.empty()) return std::nullopt;
        const auto count = static_cast<std::int64_t>(rows.size());
        // A row that does not exist falls back to the first one.
        std::int64_t i = n > 0 ? n - 1 : count + n;
        if (i < 0 || i >= count) i = 0;
        return double(rows[static_cast<std::size_t>(i)].row_base);
      }
      return std::nullopt;
    }
  }
  // Every other box gives its last baseline, unless the writing modes differ or content
  // overflowing the box puts it below the bottom.
  if (!same_mode(s, p)) return std::nullopt;
  return within(b, last_of(b.box_content));
}

}  // namespace zelvar::pack::baseline
