#pragma once
// The page's rectangles from its page style: block layout resolves the used
// styles of the page box and the sidenote columns, and measures the waiting
// content for shrink-to-fit; the geometry itself is the paginator's
// (pack/paginator/page_paper.h), which this hands them to.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>

#include "css/page/page.h"
#include "pack/paginator/page_paper.h"
#include "prepack/prepack.h"

namespace zelvar::pack::page_paper {

// The page box's used style for the page's side, and its sidenote columns'
// against the body-wide area.
paper_used_styles paper_styles(const css::page::page_style& ps, bool right_page);

// The page's rectangles. `blocks` are the page's content, measured for
// shrink-to-fit unless `given_factor` is passed (pages after the first of
// a run reuse the first one's). Returns the factor to pass on, absent when
// the page does not shrink to fit.
std::pair<paper_areas, std::optional<double>> page_paper_areas(const page_info& pi, const prepack::blocks& blocks,
                                                               const css::page::page_style& ps, bool right_page,
                                                               std::optional<double> given_factor);

}  // namespace zelvar::pack::page_paper
