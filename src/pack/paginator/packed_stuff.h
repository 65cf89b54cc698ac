#pragma once
// What a page or column holds besides its flow while it is packed: the page
// floats stacked at its top and bottom edges, the notes of the two sidenote
// regions and the packed footnote boxes. The record travels in the page
// state, so it is immutable, ordered field by field like the rest of it, and
// only ever grows: a state with fewer entries is an earlier state.
//
// A stack's head is the float at the page edge; the last entry is the one
// nearest the flow. A stack's edge sizes come from its region's used style
// when its first float enters and stay fixed after that.
#include <cstdint>
#include <utility>

#include "base/rlist.h"
#include "pack/paginator/box.h"
#include "pack/paginator/shared.h"

namespace zelvar::pack::intervals {
struct intervals;  // vertical extents, kept by block layout
}
namespace zelvar::pack {
struct page_info;
}

namespace zelvar::pack::packed_stuff {

// A placed float with the height it was added with and its column key (the
// number of columns it spans; 1 for a page float).
struct packed_float {
  pack::box box;
  real height = 0;
  std::int64_t column_key = 1;
  ZELVAR_PACK_ORDER(packed_float)
};

struct packed_floats {
  list_of<packed_float> pf_boxes;  // page edge first
  real pf_height = 0;              // the heights added, summed
  real pf_top_edges = 0;           // the region's top margin, border and padding
  real pf_bottom_edges = 0;        // its bottom margin, border and padding
  ZELVAR_PACK_ORDER(packed_floats)
};

struct sidenotes {
  list_of<pack::box> sidenotes_tops;  // in the order added
  real sidenotes_tops_height = 0;
  list_of<pack::box> sidenotes_bottoms;  // in the order added
  real sidenotes_bottoms_height = 0;
  list_of<std::pair<pack::box, real>> sidenotes_mids;  // with the y of each top, newest first
  real sidenotes_mids_height = 0;
  // Where wide floats already reach into this margin. Block layout keeps
  // interval sets; until its own order is at hand they compare by identity.
  held<intervals::intervals> sidenotes_reserved;
  ZELVAR_PACK_ORDER(sidenotes)
};

struct packed_stuff {
  packed_floats tops;
  packed_floats bottoms;
  sidenotes leftnotes;
  sidenotes rightnotes;
  rlist::rlist<pack::box> footnotes_boxes;  // in the order packed
  real footnotes_height = 0;
  ZELVAR_PACK_ORDER(packed_stuff)
};

// Every list empty, every number 0: where a new page and a new column start.
const packed_stuff& empty();

// No float, note or footnote; heights and reserved extents are not looked at.
bool is_empty(const packed_stuff& s);
// No note in any of the side's three lists.
bool no_notes(const sidenotes& n);

// The same state with nothing placed besides the flow, for a column's own
// state.
page_info reset(const page_info& pi);

// How much a box's used top (bottom) margin exceeds the alternative margin
// it takes at a page edge; 0 without an alternative.
double top_adjust(const pack::box& b);
double bottom_adjust(const pack::box& b);
// The box with its alternative top (bottom) margin in place of the used one.
pack::box apply_margin_alt_top(const pack::box& b);
pack::box apply_margin_alt_bottom(const pack::box& b);

// The room the float stacks take, less the edge adjustment of their heads:
// extents add the region's outer edge, full extents both edges, heights
// neither.
double top_floats_extent(const page_info& pi);
double bottom_floats_extent(const page_info& pi);
double top_floats_full_extent(const page_info& pi);
double bottom_floats_full_extent(const page_info& pi);
double top_floats_height(const page_info& pi);
double bottom_floats_height(const page_info& pi);

}  // namespace zelvar::pack::packed_stuff
