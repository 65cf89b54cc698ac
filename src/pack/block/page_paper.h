#pragma once
// What a page is made of before its content is packed: the rectangles of
// the sheet (media, bleed and trim boxes, the area inside the page margins,
// the body areas with and without the side-note columns), turned for a
// rotated body and grown for shrink-to-fit, and the page's PDF label.
//
// All rectangles are in points, y up, with the origin at the media box's
// bottom-left corner. "Real" boxes are the sheet as printed; "body" boxes
// are in the frame the body is laid out in (turned and grown); the margin
// boxes (headers, footers, sides) use the grown boxes only when the page
// shrinks them too.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "css/page/page.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::page_paper {

struct paper_areas {
  used_style::used_style_ptr pa_used_paper_style;
  areas::area pa_real_media_box;
  areas::area pa_real_bleed_box;
  areas::area pa_real_trim_box;
  areas::area pa_real_margin_area;
  areas::area pa_real_body_wide_area;
  areas::area pa_real_body_area;
  areas::area pa_body_bleed_box;
  areas::area pa_body_trim_box;
  areas::area pa_body_margin_area;
  areas::area pa_body_wide_area;
  areas::area pa_body_area;
  areas::area pa_scaled_margin_area;
  areas::area pa_hfs_bleed_box;
  areas::area pa_hfs_trim_box;
  areas::area pa_hfs_margin_area;
  std::optional<double> pa_shrink_to_fit;  // only a factor above 1
};

// The page's rectangles. `blocks` are the page's content, measured for
// shrink-to-fit unless `given_factor` is passed (pages after the first of
// a run reuse the first one's). Returns the factor to pass on, absent when
// the page does not shrink to fit.
std::pair<paper_areas, std::optional<double>> page_paper_areas(const page_info& pi, const prepack::blocks& blocks,
                                                               const css::page::page_style& ps, bool right_page,
                                                               std::optional<double> given_factor);

// Turns generated-content items into text in the page's context (counters,
// named strings, targets); it may update the page state.
using text_evaluator =
    std::function<std::pair<std::string, page_info>(const std::vector<css::content::text_content>& items,
                                                    const page_info& pi)>;

// The page's label: none for an automatic label; else a prefix and, when
// the label ends in a numeric, roman or alphabetic page counter with a
// positive value, the numbering that continues it.
std::pair<std::pair<std::int64_t, std::optional<page_label>>, page_info> page_label_of_page(
    const css::page::page_style& ps, const text_evaluator& eval, const page_info& pi, std::int64_t page_number);

}  // namespace zelvar::pack::page_paper
