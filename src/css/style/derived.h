#pragma once
// The values of a computed style that belong to no single property (whether
// the box starts a formatting context, the footnote policy its lines follow,
// the spacing of the baseline grid it lies on), and the canonical copy of a
// finished style.
//
// A canonical style is the calling thread's one record for its value: its
// groups are made canonical first, so equal groups built by unrelated
// elements become one record too and comparisons stop at group identity.
#include "base/canon.h"
#include "css/style/style_hash.h"

namespace zelvar::css::style::compute_vals {

bool compute_force_fc(const box::column_span& span, box::overflow overflow, const box::column_width& width,
                      const box::column_count& count, const box::display& display, box::baseline_grid grid);
// The same rule read off a finished style.
bool style_forces_fc(const style& s);

// Every display but inline, none, table-column, table-column-group and
// run-in makes a box of its own (a footnote does).
bool display_generates_box(const box::display& d);

// The nearest box ancestor's footnote policy: the parent's own when the
// parent makes a box, else what the parent carried down.
box::zelvar_footnote_policy footnote_policy_for_children(box::zelvar_footnote_policy parent_policy,
                                                         const box::display& parent_display,
                                                         box::zelvar_footnote_policy parent_para_policy);

// Points between grid lines for the parent's children.
double baseline_grid_spacing(box::baseline_grid parent_grid, const fonts::line_height& parent_line_height,
                             double parent_spacing, double parent_font_size);

style_ptr canonical_style(style_ptr s);
// The canonical record of a style whose groups are canonical already.
style_ptr canonical_record(std::shared_ptr<const style> s);
// The hash that record is filed under: its groups' identities and its own
// fields, alike for records equal in those.
std::size_t canonical_key_hash(const style& s);

// The canonical record of a group: the initial style's own record when the
// values are equal (so elements that end up with initial values share it
// whatever thread made them), else the thread's canonical record.
template <class T>
group<T> canonical_group(std::shared_ptr<const T> g, const group<T>& initial) {
  if (g == initial.ptr() || *g == *initial) return initial;
  return group<T>(canon::canonicalize<T>(std::move(g)));
}

}  // namespace zelvar::css::style::compute_vals
