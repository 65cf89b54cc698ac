/*
 * Feeds the paginator's page geometry with two things it takes from block layout: used styles for
 * the page box and sidenote columns, and a way to measure the content at a given width.
 */
#include "pack/block/page_paper.h"

#include "pack/block/areas.h"
#include "pack/block/box_rules.h"
#include "pack/block/minmax.h"

namespace zelvar::pack::page_paper {

paper_used_styles paper_styles(const css::page::page_style& ps, bool right_page) {
  paper_used_styles out;
  out.paper = box_rules::kept_used_style(ps.region_body, right_page, {}, ps.page_size.paper_width,
                                         ps.page_size.paper_height);
  // The sidenote styles wait for the body-wide area, so they are a function rather than values. It
  // holds `ps` by reference: the page style must outlive the returned record.
  out.notes = [&ps, right_page](const areas::area& wide) {
    auto column = [&](css::page::region r) {
      return box_rules::kept_used_style_with_width(ps.region_style(r), right_page, {}, areas::area_width(wide),
                                                   areas::area_height(wide));
    };
    return std::pair{column(css::page::region::leftnotes), column(css::page::region::rightnotes)};
  };
  return out;
}

std::pair<paper_areas, std::optional<double>> page_paper_areas(const page_info& pi, const prepack::blocks& blocks,
                                                               const css::page::page_style& ps, bool right_page,
                                                               std::optional<double> given_factor) {
  return pack::page_paper_areas(ps, paper_styles(ps, right_page), given_factor, [&](double width) {
    // Only the overflow width is kept. The page info that measuring returns is dropped, so its
    // footnote-counter changes do not reach the caller.
    return minmax::blocks_min_max(pi, false, blocks, width).widths.overflow;
  });
}

}  // namespace zelvar::pack::page_paper
