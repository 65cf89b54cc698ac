#pragma once
// The flex stages' entry points for block layout's stage table: every flex
// model (single-line and wrapping rows, single-line columns and the older
// model of wrapping columns).
#include "pack/block/stages.h"

namespace zelvar::pack::flex_stages {

// Fills the flex slots of `r`, leaving the others as they are.
void add_flex_stages(stages::registry& r);

}  // namespace zelvar::pack::flex_stages
