#pragma once
// Steps of turning an accepted page's outcome into the next page's inputs.
#include "pack/paginator/page_state.h"

namespace zelvar::pack {

// Warns once, "cannot fit footnote(s) on page N", when a pending footnote
// list (the page's first, then each column's) is headed by a footnote that
// never started. A list headed by the rest of a split footnote stays quiet:
// that footnote did start, on this page or an earlier one.
void warn_unplaced_footnotes(const page_info& pi);

}  // namespace zelvar::pack
