#pragma once
// Out-of-flow blocks met in a line: a float or positioned block anchored
// among a paragraph's items is handed to where it belongs when a breaker
// reaches it. Named flows, page and region floats and positioned blocks
// join the page state's lists and wait for the page; a side float is laid
// out at once by block layout into the areas, beside the lines to come.
// These are line packing's operations; they sit with the breakers, which
// call them while a line is being found, and line packing reaches them
// here.
#include <optional>
#include <vector>

#include "pack/block/areas.h"
#include "pack/knuth/knuth.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::para_main {

using knuth::real;

// One out-of-flow block met in a line, placed: the float box laid out now
// (a side float) or none (the block waits in the page state); `ok` false
// when a side float cannot be laid out in these areas.
struct outflow_out {
  page_info pi;
  areas::areas areas;
  std::vector<parabox> boxes;
  bool ok = true;
};
// `item` is an inline_block item (else "pack_outflow: unexpected type."); x
// is where it was met on the page, the container's the line's.
outflow_out pack_outflow(std::optional<real> used_height, css::box::direction dir, const page_info& pi,
                         const areas::areas& a, real container_width, real x, const knuth::knuth& item);

// A positioned block met at a static position, appended to the page's.
page_info with_abs_block(const page_info& pi, const shared<prepack::block>& b, css::box::direction dir, real x,
                         real top);

}  // namespace zelvar::pack::para_main
