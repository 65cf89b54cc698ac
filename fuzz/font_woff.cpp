// fuzz-libs: zelvar_glyphery
// WOFF 1.0 fonts from arbitrary bytes: every reader of the font library over every
// face must end in a value or a read error, never out of bounds or without bound.
#include <vector>

#include "font_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The signature is set, so every input reaches this container's reader.
  std::vector<uint8_t> bytes(data, data + size);
  const char signature[] = "wOFF";
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(signature[i]);
  zelvar::fuzz::walk_font(bytes.data(), bytes.size());
  return 0;
}
