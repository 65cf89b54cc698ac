#pragma once
// Packing one page: a content page (the current section's blocks with the
// floats and footnotes due) or a blank page that only brings the next page
// to the side a break asked for. The packer works out the page's style and
// geometry, runs the page counters, places pending footnotes and floats,
// packs the flow as far as it fits, then positioned content, margin boxes
// and annotations, and hands the driver the packed page with the numbers
// the page-break search judges it by: used height, bottom gap, cost.
//
// It never chooses a break itself; the flow packer fills the areas it is
// given. A pure function of its inputs apart from the pass's mutable cells
// reached through the page state and the image cache it threads, so the
// same page may be packed again, from the same inputs, after backtracking.
#include <cstdint>
#include <optional>

#include "image/images.h"
#include "pack/block/margin_collapsing.h"
#include "pack/common/range_arith.h"
#include "pack/paginator/page_step.h"
#include "prepack/prepare.h"

namespace zelvar::pack {

// What a page hands on to the next through the packer: the page number
// within its page group, the running values of the pages before, the page
// state, the pass's accumulators, the shrink factor once found, and the
// image cache. A request holds it as the page found it, a result as the
// page leaves it.
struct page_carry {
  std::int64_t group_page_num = 1;
  pack::prev_page_values prev_page_values;
  page_info pi;
  pack::misc_accum misc_accum;
  std::optional<real> shrink_scale;
  images::images image_cache;
};

struct page_request {
  const prepack::pack_document* doc = nullptr;  // base URL, style and @page data
  bool blank = false;
  section current;  // settings and the blocks still to pack
  real goal = 0;    // the gap the search would like at the page's foot
  bool last_section = false;
  page_carry carry;
};

struct page_result {
  annotated_packed_page page;
  block_tail remaining;
  prepack::page_cvalues cvalues;  // newest first
  prepack::page_tvalues tvalues;
  real line_height = 0;  // of the document's root element
  real used_height = 0;
  std::optional<range_arith::range> gap;
  real cost = 0;
  page_carry carry;
};

page_result pack_page(page_request r);

// The page state a page starts from: its page style and body areas, the
// column record of a page without columns, the document's direction, the
// footnote counter of the page box's reset, the start-of-page flags and no
// packed stuff; the accumulators carry on.
page_info start_page_info(const css::style::style& doc_style, const css::page::page_style& style,
                          const areas::area& wide_body, const areas::area& body, const page_info& pi);

// The gap the flow starts with: on a page that continues a section the
// first block's top margin goes at the break; on a section's first page it
// collapses as usual under a header or the page box's top edge, and
// otherwise counts as the room between the trim box and the body.
margin_collapsing::gap initial_flow_gap(const prepack::page_desc& desc, const css::page::page_style& style,
                                        const areas::area& body_trim_box, const areas::area& body_wide_area);

// Whether the first in-flow block of what remains opens with room of its
// own at its top (margin, padding, border, a forced column break); running
// out of blocks counts as yes.
bool starts_with_top_spacing(const block_tail& blocks);

}  // namespace zelvar::pack
