#pragma once
// Steps of turning an accepted page's outcome into the next page's inputs.
#include <optional>
#include <utility>

#include "pack/paginator/page_state.h"
#include "pack/paginator/page_step.h"
#include "prepack/page_sec.h"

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

// A section's settings; a section made without any reads as the defaults.
const prepack::page_desc& desc_of(const section& s);
// The section with other settings and the same blocks.
section with_desc(const section& s, prepack::page_desc d);

// Sections set aside by `zelvar-float-defer-page` wait until their count of
// pages has run down and a page of their side comes. Both steps return
// (sections, deferred).
//
// A page passes for each deferred section; those whose time has come go
// back in front of the sections, in document order.
std::pair<sections, deferred_sections> release_deferred_sections(bool next_page_is_right,
                                                                 const deferred_sections& deferred,
                                                                 const sections& secs);
// Leading sections that must wait for this page (a count above 0, or a side
// this page is not; with no side known yet, any side at all) move onto the
// deferred list. When every section would wait, none does: something must
// be packed.
std::pair<sections, deferred_sections> defer_leading_sections(std::optional<page_side> side, const sections& secs,
                                                              const deferred_sections& deferred);

}  // namespace zelvar::pack
