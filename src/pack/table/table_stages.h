#pragma once
// The table stages' entry points for block layout's stage table: a
// computed table, and a table wrapper with its captions.
#include "pack/block/stages.h"

namespace zelvar::pack::table_stages {

// Fills the table slots of `r`, leaving the others as they are.
void add_table_stages(stages::registry& r);

}  // namespace zelvar::pack::table_stages
