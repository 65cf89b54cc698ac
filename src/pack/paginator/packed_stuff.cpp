/*
 * Measures the float stacks held in the page state and exchanges a box's used vertical margins for
 * its alternative ones. Heights leave out the region's edges, extents add the outer edge, and full
 * extents build on extents by adding the inner edge. Each of them subtracts the adjustment of the
 * stack's head alone. Nothing is changed in place: functions that alter a box or a state return a
 * copy.
 */
#include "pack/paginator/packed_stuff.h"

#include <variant>

#include "pack/paginator/page_state.h"
#include "prepack/used_style.h"

namespace zelvar::pack::packed_stuff {

bool no_notes(const sidenotes& n) {
  return n.sidenotes_tops->empty() && n.sidenotes_bottoms->empty() && n.sidenotes_mids->empty();
}

namespace {

// Null means the box has no style or its margin_alt holds another alternative; callers then adjust
// by 0 or return the box as it is. In the pair, first is the top margin and second the bottom one.
const css::box::margin_alt_margins* margin_alt_of(const pack::box& b) {
  if (!b.box_style) return nullptr;
  return std::get_if<css::box::margin_alt_margins>(&css::style::margin_alt(*b.box_style));
}

// A box without used margins counts margins of 0.
double used_top(const pack::box& b) {
  return b.box_used_style.ptr() ? used_style::used_margin_top(*b.box_used_style.ptr()) : 0;
}
double used_bottom(const pack::box& b) {
  return b.box_used_style.ptr() ? used_style::used_margin_bottom(*b.box_used_style.ptr()) : 0;
}

pack::box with_vertical_margins(const pack::box& b, double top, double bottom) {
  // A box without a used style gets a default one, so that there is a record to carry the two
  // margins.
  const used_style::used_style_ptr u =
      b.box_used_style.ptr() ? b.box_used_style.ptr() : std::make_shared<const used_style::used_style>();
  pack::box out = b;
  out.box_used_style = held<used_style::used_style>(used_style::canonical_used_style(
      used_style::set_used_margins(u, used_style::set_vertical_used_margins(u->used_margins, top, bottom))));
  return out;
}

// Only the front float touches the page edge, so later entries keep their used margins. The empty
// test must come first, as front() needs an entry.
double head_top_adjust(const packed_floats& f) { return f.pf_boxes->empty() ? 0 : top_adjust(f.pf_boxes->front().box); }
double head_bottom_adjust(const packed_floats& f) {
  return f.pf_boxes->empty() ? 0 : bottom_adjust(f.pf_boxes->front().box);
}

const packed_stuff& of(const page_info& pi) { return *pi.packed_stuff; }

}  // namespace

const packed_stuff& empty() {
  static const packed_stuff value;
  return value;
}

bool is_empty(const packed_stuff& s) {
  return s.tops.pf_boxes->empty() && s.bottoms.pf_boxes->empty() && no_notes(s.leftnotes) &&
         no_notes(s.rightnotes) && s.footnotes_boxes.is_empty();
}

page_info reset(const page_info& pi) {
  // Only packed_stuff starts afresh; the rest of the state, including the dependencies in accum,
  // carries over.
  page_info out = pi;
  out.packed_stuff = shared<packed_stuff>();
  return out;
}

double top_adjust(const pack::box& b) {
  const auto* alt = margin_alt_of(b);
  // A used margin of 20 with an alternative of 5 gives 15. An alternative of 30 gives -10, which
  // makes the stack's extent larger rather than smaller.
  return alt ? used_top(b) - alt->first : 0;
}
double bottom_adjust(const pack::box& b) {
  const auto* alt = margin_alt_of(b);
  return alt ? used_bottom(b) - alt->second : 0;
}

pack::box apply_margin_alt_top(const pack::box& b) {
  const auto* alt = margin_alt_of(b);
  // The used bottom margin is passed back in, so only the top changes.
  return alt ? with_vertical_margins(b, alt->first, used_bottom(b)) : b;
}
pack::box apply_margin_alt_bottom(const pack::box& b) {
  const auto* alt = margin_alt_of(b);
  return alt ? with_vertical_margins(b, used_top(b), alt->second) : b;
}

double top_floats_extent(const page_info& pi) {
  const auto& t = of(pi).tops;
  // With a height of 100, top edges of 8 and a head adjustment of 15 the extent is 93; bottom
  // edges of 6 make the full extent 99, and the plain height is 85.
  return t.pf_height + t.pf_top_edges - head_top_adjust(t);
}
double bottom_floats_extent(const page_info& pi) {
  const auto& b = of(pi).bottoms;
  // The stack at the page bottom is mirrored: its outer edge is the region's bottom one, and its
  // head gives up bottom margin.
  return b.pf_height + b.pf_bottom_edges - head_bottom_adjust(b);
}
double top_floats_full_extent(const page_info& pi) { return top_floats_extent(pi) + of(pi).tops.pf_bottom_edges; }
double bottom_floats_full_extent(const page_info& pi) {
  return bottom_floats_extent(pi) + of(pi).bottoms.pf_top_edges;
}
double top_floats_height(const page_info& pi) { return of(pi).tops.pf_height - head_top_adjust(of(pi).tops); }
double bottom_floats_height(const page_info& pi) {
  return of(pi).bottoms.pf_height - head_bottom_adjust(of(pi).bottoms);
}

}  // namespace zelvar::pack::packed_stuff
