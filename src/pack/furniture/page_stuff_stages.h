#pragma once
// Hands block layout the placing of pending page material after each
// in-flow block: footnotes first, so a call and its footnote share a page,
// then page floats, then the footnotes those floats called.
//
// Block layout cannot call this folder directly (it sits below it), so the
// program installs these once at start-up, before any job runs.
#include "pack/block/stages.h"

namespace zelvar::pack::furniture {

// The registry with the page and column placers of page furniture.
stages::registry with_page_stuff(stages::registry r);
// Installs them into the process's registry.
void install_page_stuff();

}  // namespace zelvar::pack::furniture
