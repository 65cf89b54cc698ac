#pragma once
// Computing an element's style: from its declarations (highest cascade
// weight first) and its parent to one canonical computed style record.
//
// The property array is filled, font-size is resolved first (for a root it
// becomes the context's root font size), then display, position, float and
// flow with their fix-ups, then the values other properties read, then the
// groups, each skipped and shared with the parent's or the initial style's
// record when the element sets none of its properties. Value computation
// reports nothing: a value that cannot be computed takes the property's
// fallback, and a var() that cannot be substituted leaves the property
// unset. The only failure is a broken invariant (a compound declaration in
// the list), which throws the program's error; the property array goes back
// to its thread on every path.
#include "css/props/pdecls.h"
#include "css/style/compute_vals.h"
#include "css/style/style.h"

namespace zelvar::css::style::compute_style {

style_ptr compute_style(const compute_style_context& ctx, const spec_style& s);
// The style of an element below `parent` from its declarations in ascending
// weight, as the cascade keeps them: what compute_style gives for the
// declared style pdecls::add_to_spec_style(ascending, parent_yes{parent})
// builds, without building it.
style_ptr compute_style_declared(const compute_style_context& ctx, style_ptr parent,
                                 const pdecls::pdeclarations<>& ascending);

// Display, position, float and flow adjusted against each other: absolutely
// positioned, floated, flex-item and root boxes become block-level, named
// flows and footnotes drop what they cannot keep.
struct placement {
  box::display display;
  box::position position;
  box::float_placement float_placement;
  box::flowy flow;
};
// `parent_display` is null for the root.
placement fix_placement(placement p, const box::display* parent_display);

// The property table as data, one entry per slot: the longhand that owns
// it, whether an unset value comes from the parent, and whether two styles
// hold the same value in its field.
struct slot_info {
  property::alternative longhand;
  bool inherited;
};
slot_info slot_info_of(int slot);
bool same_slot_value(int slot, const style& a, const style& b);

}  // namespace zelvar::css::style::compute_style

namespace zelvar::css::style::compute_vals {

// A context with only the page and the root font size: no base, no
// attributes, no language (page styles).
compute_style::compute_style_context bare_context(const page_size_info& page, double root_font_size);
style_ptr compute_style_bare(const page_size_info& page, const spec_style& s, double root_font_size);

}  // namespace zelvar::css::style::compute_vals
