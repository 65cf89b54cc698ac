#pragma once
// The invisible-text layer: from a drawing, a second drawing that draws only
// its text, in render mode invisible, with the transforms, fonts, character
// spacing and marked-content structure of the input. Raster output draws it
// over a rasterised filter so that the text stays selectable and
// searchable. Clips, colours, alpha, soft masks and groups do not reach it.
#include "gir/gir.h"

namespace zelvar::gir_invisible_text {

// Callers pass save_restore(content), so the layer is simplified as one block.
gir::graphics_object invisible_text(const gir::graphics_object& g);

}  // namespace zelvar::gir_invisible_text
