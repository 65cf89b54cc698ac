#pragma once
// The blocks a page collected for its regions (the page-margin boxes, the
// page-float and note areas, the overlay) placed as positioned boxes: each
// region's blocks become one block laid out in the region's strip of the
// page, starting from the side the region sits on.
#include "pack/block/records.h"  // first: see there
#include <utility>
#include <vector>

#include "css/page/page.h"
#include "css/props/box.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::positioned {

// The direction a region's content runs in: margin boxes on the left half
// of the page run towards the page area (rtl), those on the right away
// from it; the centre boxes take their style's, the other regions the
// fragmentainer's.
css::box::direction region_direction(const page_info& pi, css::page::region r, const css::style::style& s);

// The region's strip: `page_box` is the whole page, `page_area` the part
// inside the page margins.
areas::area region_area(css::page::region r, const areas::area& page_box, const areas::area& page_area);

// Places every region's collected blocks and empties the page state's
// list of them; the boxes come back in the list's order.
std::pair<page_info, std::vector<box>> place_region_blocks(const page_info& pi, const areas::area& page_box,
                                                           const areas::area& page_area);

}  // namespace zelvar::pack::positioned
