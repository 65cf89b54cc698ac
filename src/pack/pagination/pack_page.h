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
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/images.h"
#include "pack/block/margin_collapsing.h"
#include "pack/common/range_arith.h"
#include "pack/pagination/furniture_ops.h"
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

struct margin_redo;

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
  std::shared_ptr<const margin_redo> redo;  // none when the margin boxes did not show the page totals
  // The "pages" groups ended before this page: the index of its own group's
  // total among the pass's totals.
  std::size_t pages_group = 0;
};

page_result pack_page(page_request r);

// The number of a page within its page group, which the :first and :nth()
// selectors test: from the page's section, whether it is blank, and the
// group page number and page state it starts from.
std::int64_t page_group_ordinal(const prepack::page_desc& desc, bool blank, std::int64_t group_page_num,
                                const general& g);

// What a page's margin boxes were made from and what making them left, kept
// when their content showed the page totals. Only then is there anything
// to make again: boxes that did not show the totals come out the same with
// any totals. The use of the totals by margin boxes is recorded here and
// not in the page state, which keeps only the rest's (flow, floats,
// footnotes, labels), so that the engine can tell a change of totals that
// moves only margin-box text from one that needs the body laid out again.
struct margin_redo {
  page_info pi;  // as the page handed it to the margin boxes
  pack::prev_page_values prev;
  prepack::page_cvalues cvalues;
  prepack::page_tvalues tvalues;
  page_info pi_after;  // as the margin boxes handed it back
  pack::prev_page_values prev_after;
  std::vector<page_walk::margin_stage> stages;  // how each stage of them was packed
  std::shared_ptr<const page_walk::margin_contents> contents;  // what they were made from, where kept
};

// A pass's records, found by the page's margin-box list, which each packing
// makes afresh. An entry holds its list, so that no later page's list can
// take the address of one that was freed. A page without an entry did not
// show the totals in its margin boxes.
struct margin_redos {
  std::unordered_map<const void*, std::pair<list_of<margin_box>, std::shared_ptr<const margin_redo>>> by_boxes;
};
void keep_margin_redo(margin_redos& redos, const packed_page& page, std::shared_ptr<const margin_redo> redo);
const margin_redo* find_margin_redo(const margin_redos& redos, const packed_page& page);

// The pages of a pass with their margin boxes made again for the page totals
// `totals`, the pass having started from `totals_before`; the rest of each
// page is kept as it is. False (the pages and the cache left as they were)
// when a page cannot be refreshed exactly: its margin boxes would now
// leave a different page state (and so a different body), or they hold
// something the page's annotation walk records (links, link targets,
// bookmarks, destinations, running values). The caller then lays the pages
// out again in full.
bool refresh_margin_boxes(std::vector<annotated_packed_page>& pages, const margin_redos& redos,
                          const std::vector<std::int64_t>& totals_before, const std::vector<std::int64_t>& totals,
                          images::images& cache);

// Packing a page's margin boxes remembers the makings a balancing search
// may ask for again, on the thread that packed them; the entries hold page
// states, which borrow the pass's services. Whatever drives a pass holds
// one of these for its whole length: the entries go when it starts and when
// it ends, by return or by an abort.
void forget_margin_makings();
struct margin_makings_scope {
  margin_makings_scope() { forget_margin_makings(); }
  ~margin_makings_scope() { forget_margin_makings(); }
  margin_makings_scope(const margin_makings_scope&) = delete;
  margin_makings_scope& operator=(const margin_makings_scope&) = delete;
};

// The page state a page starts from: its page style and body areas, the
// column record of a page without columns, the document's direction, the
// footnote counter of the page box's reset, the start-of-page flags and no
// packed stuff; the accumulators carry on. The state holds the style's own
// handle: pages of one page style then hold the same one, which what
// compares page states finds without comparing the styles in depth.
page_info start_page_info(const css::style::style& doc_style,
                          const std::shared_ptr<const css::page::page_style>& style, const areas::area& wide_body,
                          const areas::area& body, const page_info& pi);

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
