#pragma once
// Steps of turning an accepted page's outcome into the next page's inputs.
#include "pack/paginator/page_state.h"
#include "pack/paginator/page_step.h"

namespace zelvar::pack {

// Warns once, "cannot fit footnote(s) on page N", when a pending footnote
// list (the page's first, then each column's) is headed by a footnote that
// never started. A list headed by the rest of a split footnote stays quiet:
// that footnote did start, on this page or an earlier one.
void warn_unplaced_footnotes(const page_info& pi);

// The values running content carries into the next page: each name that
// took a value on this page comes first with its newest value, in the
// page's order; the carried names that took none follow as they were.
prev_page_values next_prev_page_values(const prev_page_values& carried, const accum& page_accum,
                                       const prepack::page_cvalues& counters, const prepack::page_tvalues& strings);

}  // namespace zelvar::pack
