// fuzz-libs: zelvar_glyphery
// sfnt fonts and collections from arbitrary bytes: every reader of the font library over every
// face must end in a value or a read error, never out of bounds or without bound.
#include "font_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelvar::fuzz::walk_font(data, size);
  return 0;
}
