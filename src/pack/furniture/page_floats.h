#pragma once
// Placing the page floats and sidenotes that layout left pending: at the
// top or bottom of the page area, or into a sidenote region. Placing packs
// the float's block, adds its box to the page's packed stuff and takes its
// room from the areas left for the flow. A float that cannot be placed now
// stays pending, in order, and waits for a later page with its settings
// advanced (next_page).
//
// Column floats go to the top or bottom of the current column of a
// multi-column block, across as many columns as their column-span asks,
// once their column deferral lets them in; they read the column
// information of the page state, which multi-column layout sets for each
// column (a page state without it raises a program error).
//
// Every operation returns new values; nothing is changed in place.
#include <optional>
#include <tuple>

#include "pack/block/areas.h"
#include "pack/block/block.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::page_floats {

// Whether the last float placed was placed whole or split.
enum class packed : std::uint8_t { whole, partial };

namespace page_float_res_alt {
struct packed_whole {};
struct packed_partial {
  prepack::block rest;
};
struct none {};
}  // namespace page_float_res_alt
using page_float_res =
    std::variant<page_float_res_alt::packed_whole, page_float_res_alt::packed_partial, page_float_res_alt::none>;

struct placed_float {
  page_float_res res;
  page_info pi;
  areas::areas areas;
};

// Whether a float's clear value lets it go to a position now.
bool clear_allows(const packed_stuff::packed_stuff& stuff, const css::style::style& s, css::box::float_position p);
// Whether a pending float may be placed now, and at which position.
// `in_order` is set when an earlier in-order float could not be placed;
// `full_area` when the page (or column) has lost no area yet.
std::optional<css::box::float_position> placeable(const page_info& pi, bool in_order, bool full_area,
                                                  const page_float& f);

// One pending float, placed by its reference: as a sidenote, or at the top
// or bottom of the page area.
placed_float place_pending_float(const page_info& pi, const areas::areas& a, bool in_order, const page_float& f);
// How many times this thread has packed a float's block; tests bound the
// work of placing with it.
std::int64_t float_packings();
// Lets go of the failed tries kept for the last page's floats, at the end of
// a job: they hold the floats' blocks, and through their styles fonts, which
// freed after the job's font context (at the thread's exit) crash.
void forget_failed_tries();

// One pending column float at the top or bottom of the current column
// and the columns its span takes to the right (left in right-to-left
// columns); none when its span or deferral keeps it out of this column.
placed_float place_column_float(const page_info& pi, const areas::areas& a, bool in_order, const page_float& f);

// The pending page floats that can be placed now, in order.
std::tuple<page_info, areas::areas, std::optional<packed>> place_page_floats(const page_info& pi,
                                                                             const areas::areas& a);
std::tuple<page_info, areas::areas, std::optional<packed>> place_column_floats(const page_info& pi,
                                                                               const areas::areas& a,
                                                                               std::int64_t column_key);

bool page_float_ready(const page_info& pi);
bool column_float_ready(const page_info& pi, std::int64_t column_key);
bool any_float_ready(const page_info& pi, bool in_order, const std::vector<page_float>& list);

// Pending floats advanced to the next page (or column): modifiers back to
// normal, aligned and snapping floats may go top or bottom, deferrals
// counted down.
accum next_page(const accum& a);
accum next_column(const accum& a, std::int64_t column_key);

// Whether every pending float is a tail float (float-tail fill-page) met
// in its first fragment.
bool all_tail_floats(const page_info& pi);
// At the end of a document: tail floats placed where they fit; those that
// still do not fit are dropped, each with the warning "dropping unpackable
// block" and a dropped-content failure, never silently.
std::pair<page_info, areas::areas> place_tail_page_floats(const page_info& pi, const areas::areas& a);
// In the last column, with nothing following and no footnote pending, the
// column's tail floats likewise.
std::pair<page_info, areas::areas> place_tail_column_floats(const page_info& pi, const areas::areas& a,
                                                            std::int64_t column_key);

}  // namespace zelvar::pack::page_floats
