#pragma once
// Counters that belong to pages: the page context counters ("page" and those
// of @page rules, the most recently set first), the running count of the
// current "pages" group with the totals of the groups, and the footnote
// counter. A page's counters are set when it starts, from its page box
// style and from the section that starts on it.
#include <cstdint>
#include <optional>
#include <vector>

#include "pack/paginator/page_state.h"
#include "prepack/counters.h"

namespace zelvar::pack {

using counter_scopes = std::vector<prepack::counters::counter_list>;

// Every page, blank ones included: the page box style's resets, then "page"
// up by 1 unless the style increments it itself, then its increments.
page_info page_style_counters(const css::style::style& page_box_style, const page_info& pi);

// The first content page of a section: its page counter and "pages" counter
// settings.
page_info section_counters(const std::optional<prepack::counter_reset_and_increment>& page_counter,
                           const std::optional<prepack::counter_reset_and_increment>& pages_counter,
                           const page_info& pi);

// "page" reset (or kept) and then incremented. Raises "no page counter"
// when the list holds no "page".
prepack::counters::counter_list section_page_counter(const prepack::counter_reset_and_increment& settings,
                                                     const prepack::counters::counter_list& counters);

// The counter scope stack of a margin box, innermost first.
counter_scopes margin_box_counters(const css::style::style& margin_box_style,
                                   const prepack::counters::counter_list& page_counters);

// The page's numbers as targets and tooltips record them: PDF page number,
// page number in its document and the page context counters.
prepack::targets::page_num page_num_of(const general& g);

}  // namespace zelvar::pack
