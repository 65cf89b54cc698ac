#pragma once
// The flex stages' entry points for block layout's stage table. Single-line
// rows and columns are built; wrapping containers fail by name until their
// models are.
#include "pack/block/stages.h"

namespace zelvar::pack::flex_stages {

// Fills the flex slots of `r`, leaving the others as they are.
void add_flex_stages(stages::registry& r);

}  // namespace zelvar::pack::flex_stages
