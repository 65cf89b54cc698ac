#pragma once
// Whether inline content would take no room on a line: no text, and only
// inline elements whose left and right borders, paddings and margins are
// all zero and that carry no user annotation. A run of such content makes no
// anonymous paragraph. In a flex container white space and other
// separators between the items take no room either. Vertical borders,
// paddings and margins do not count. The walk uses no recursion, however
// deep the spans nest.
#include <span>

#include "prepack/para.h"

namespace zelvar::prepack::zero_size {

// True for an empty list.
bool all_zero_size(bool flex_container, std::span<const span> spans);
bool is_zero_size(bool flex_container, const span& s);

}  // namespace zelvar::prepack::zero_size
