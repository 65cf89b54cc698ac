#pragma once
// Placing absolutely positioned blocks once their containing block is
// known: the page's body area (or the page's body for `position: fixed`)
// at the end of a page, or the padding box of a positioned ancestor at
// the end of that ancestor.
//
// An absolutely positioned box is never broken and never refused for lack
// of room: it is packed into its containing area extended far downwards,
// while its percentages and offsets resolve against the real height.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <vector>

#include "css/props/box.h"
#include "pack/block/static_pos.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"

namespace zelvar::pack::abs_pos {

struct placed_box {
  page_info pi;
  std::optional<box> placed;  // none when packing gave no box
};

// One block against the containing area, from its static position.
placed_box place_abs_block(const page_info& pi, const areas::area& containing, css::box::direction direction,
                           const prepack::block& b, const static_pos::static_pos& pos);

struct placed_boxes {
  page_info pi;
  std::vector<box> boxes;  // in the order of the list; blocks that gave none left out
};

// The blocks in the order given (document order), threading the page state.
placed_boxes place_abs_blocks(const page_info& pi, const areas::area& containing, css::box::direction direction,
                              const std::vector<abs_block>& list);

}  // namespace zelvar::pack::abs_pos
