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

// Puts built_stages() into pack::stages, and page furniture's walks and
// margin boxes into the page packer's table. Call once at program start-up.
void install_stages();

// Page furniture's operations in the page packer's table (part of
// install_stages; tests that lay out whole pages call it too).
void install_furniture();

}  // namespace zelvar::pack::wire
