#pragma once
// A wrapping column flex container in the older flex model. Until flex
// layout computes more of it, its setup only holds the items in order.
#include "prepack/prepack.h"

namespace zelvar::pack::flex_old {

struct computed_flex {
  prepack::blocks items{};
  ZELVAR_PREPACK_ORDER(computed_flex)
};

prepack::opaque<computed_flex> setup_flex(prepack::blocks items);

}  // namespace zelvar::pack::flex_old
