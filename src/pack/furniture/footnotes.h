#pragma once
// Fitting pending footnotes into the footnote area at the bottom of the page
// (or of the current column) while the flow is packed: each footnote is
// packed into the room left at the bottom of the areas, that room is taken
// from the flow, and the box joins the page's packed stuff. A footnote that
// fits in part stays pending with its rest; fitting stops at the first one
// that does not fit at all, which waits for the next page or column.
//
// Inline footnotes (run-in footnote text gathered into one paragraph per
// page) need line breaking's paragraph continuation, which is not wired in
// yet: meeting one raises a program error saying so.
//
// Every operation returns new values; nothing is changed in place. A call
// walks the pending list once, so a page with many footnotes fits them in
// linear time.
#include <cstdint>
#include <tuple>
#include <vector>

#include "pack/block/areas.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::footnotes {

// The page state and areas after fitting, and the number of footnotes
// packed in this call.
std::tuple<page_info, areas::areas, std::int64_t> fit_page_footnotes(const page_info& pi, const areas::areas& a);
std::tuple<page_info, areas::areas, std::int64_t> fit_column_footnotes(const page_info& pi, const areas::areas& a,
                                                                       std::int64_t column_key);

std::int64_t count_page_footnotes(const page_info& pi);
std::int64_t count_column_footnotes(const page_info& pi, std::int64_t column_key);

// The pending footnotes as blocks, no longer floats.
std::vector<prepack::block> footnote_blocks(const std::vector<footnote_thing>& list);

// After the flow, floats and sidenotes of a page whose footnote region is
// positioned: every pending page footnote packed into one footnote-area box
// placed like a positioned block over the body. Footnotes called inside
// footnotes are packed in further stages below the first and joined into
// the same box; what does not fit stays pending, ahead of the rest.
std::pair<page_info, std::vector<pack::box>> pack_positioned_footnotes(const page_info& pi);

}  // namespace zelvar::pack::footnotes
