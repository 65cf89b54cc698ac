#pragma once
// What the driver and the page-break search tell each other: where to go
// after a page (back to saved inputs, or on from a page's outputs) and what
// the next page should aim for at its foot.
#include <variant>

#include "pack/common/range_arith.h"
#include "pack/paginator/page_step.h"

namespace zelvar::pack::pagn_types {

namespace pack_dest_alt {
// Pack again from these saved inputs.
struct backtrack {
  shared<page_inputs> inputs;
  ZELVAR_PACK_ORDER(backtrack)
};
// Continue after the page that produced these outputs.
struct advance {
  shared<page_outputs> outputs;
  ZELVAR_PACK_ORDER(advance)
};
}  // namespace pack_dest_alt
using pack_dest = std::variant<pack_dest_alt::backtrack, pack_dest_alt::advance>;

namespace goal_gap_alt {
// A gap of at least this much.
struct ge {
  real value = 0;
  ZELVAR_PACK_ORDER(ge)
};
// A gap near that of the facing page.
struct near {
  range_arith::range gap;
  ZELVAR_PACK_ORDER(near)
};
}  // namespace goal_gap_alt
using goal_gap = std::variant<goal_gap_alt::ge, goal_gap_alt::near>;

// The gap the page packer aims for: the bound itself, or a little less than
// the facing gap so the page can still come out near it.
real packer_gap_goal(const goal_gap& g);

}  // namespace zelvar::pack::pagn_types
