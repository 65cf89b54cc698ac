#pragma once
// The operations on a page's packed stuff that need block layout's areas
// and interval sets: adding page floats and sidenotes, widening the areas of
// a wide float into the page margins and reserving the margin it covers,
// and the room the floats, notes and footnotes leave in the side regions.
// The record itself sits with the page state (pack/paginator); these live
// here, above block layout, so the paginator's records stay free of it.
//
// Every operation returns new values; nothing is changed in place.
#include <cstdint>
#include <optional>
#include <utility>

#include "css/props/box.h"
#include "pack/block/areas.h"
#include "pack/block/intervals.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::packed_stuff {

// Where a placed float goes: the top or the bottom stack.
enum class stack_position : std::uint8_t { top = 0, bottom = 1 };

// A packed float added to its stack, ranked by how much of the page it
// spans: page-wide floats nearest the page edge, then partly wide ones,
// then plain page floats; in-order floats never pass each other. Also
// gives how much the edge adjustment of the stack's head changed, which
// the caller takes back from the room it took.
std::pair<page_info, double> add_packed_float(stack_position position, const pack::box& float_box,
                                              std::int64_t column_key, const page_info& pi, double height);
// The same with the position as a number (0 top, 1 bottom); any other
// raises "column float positioning failure".
std::pair<page_info, double> add_packed_float(int position, const pack::box& float_box, std::int64_t column_key,
                                              const page_info& pi, double height);

// A packed note added to the side its region names, kept by its float
// position: top and snap notes stack from the top, bottom notes from the
// bottom, aligned notes with the y of their top (newest first).
page_info add_sidenote(css::box::sidenote_region region, css::box::float_position position, const pack::box& note,
                       const page_info& pi, double height, double natural_y);

// Whether a float of this style reaches into the left (right) page margin.
bool reaches_left(const page_info& pi, const css::style::style& s);
bool reaches_right(const page_info& pi, const css::style::style& s);

// The areas a wide page float is packed into: the container stretched into
// the margins it reaches, where no column stands between it and the margin.
// Other blocks get the areas unchanged.
areas::areas widen_for_wide_float(const block_type& type, const page_info& pi, const css::style::style& s,
                                  const areas::areas& a);
// The areas after packing with the container's sides of those before.
areas::areas restore_width(const areas::areas& before, const areas::areas& after);
// A wide float packed in the flow takes its height of the margins it
// reaches away from the sidenotes there.
page_info reserve_wide_float(const pack::box& float_box, const page_info& pi);
// The page with a column's margin reservations folded in, moved by the
// column's offset x.
page_info merge_column_reserved(const page_info& page, const page_info& column, double x);

// The margin extents a sidenote region already gives to wide floats.
intervals::intervals reserved_of(const sidenotes& n);

// How far the floats of a stack reach into a side margin: from the page
// edge to the flow-side edge of the innermost float that reaches it.
double top_right_intrusion(const page_info& pi);
double bottom_right_intrusion(const page_info& pi);
double top_left_intrusion(const page_info& pi);
double bottom_left_intrusion(const page_info& pi);

// The height of a side region used by intruding floats and its notes.
double right_notes_used(const page_info& pi);
double left_notes_used(const page_info& pi);
// What is left of a side region for more notes.
double right_notes_room(const page_info& pi);
double left_notes_room(const page_info& pi);
double notes_room(const page_info& pi, const css::style::style& region_style, double used);
// The least room left in a side region that holds a note; none where
// neither holds one.
std::optional<double> room_beside_notes(const page_info& pi);

}  // namespace zelvar::pack::packed_stuff

namespace zelvar::pack::page_floats {

enum class side : std::uint8_t { left, right };
// The side a note goes to: named sides as they are, inside and outside by
// the page side, and a plain sidenote to the start side unless only the
// other region has a set width.
side sidenote_side(const page_info& pi, css::box::sidenote_region region);

}  // namespace zelvar::pack::page_floats

namespace zelvar::pack::footnotes {

// The height of the page's footnote area: the footnotes with the region's
// vertical margins, borders and paddings; 0 without footnotes.
double footnote_area_height(const page_info& pi);

}  // namespace zelvar::pack::footnotes
