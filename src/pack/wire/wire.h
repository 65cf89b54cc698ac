#pragma once
// Start-up wiring of the layout stages. Line breaking, tables, flex,
// columns and the paginator call back into block layout, so block layout
// cannot link them; instead this library links every stage and fills
// block layout's stage table (pack::stages) with the entry points that are
// built. A slot with no stage behind it stays empty, and content that
// needs it fails with "<stage> is not built yet".
//
// install_stages runs once, before any job: the table is read without a
// lock afterwards, so it must not change while jobs run.
#include "pack/block/stages.h"

namespace zelvar::pack::wire {

// The stage table of this build: every entry point that is linked in.
stages::registry built_stages();

// Puts built_stages() into pack::stages. Call once at program start-up.
void install_stages();

}  // namespace zelvar::pack::wire
