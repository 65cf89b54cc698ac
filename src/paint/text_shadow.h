#pragma once
// Text shadows: the text's own drawing repeated under it, recoloured in the
// shadow colour, moved by the shadow offset and, when blurred, put under a
// blur filter for the output to rasterise. The repeated drawing keeps the
// text's outlines and strokes but none of its own colours, images, groups
// or marked content, so the shadow is one colour and is never tagged or
// extracted as text a second time.
//
// Pure functions; walks of deep drawings continue on fresh stacks.
#include <vector>

#include "css/props/box_shadows.h"
#include "gir/gir.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::text_shadow {

using css::filter_props::zelvar_filter_resolution;

// The piece's drawing as its shadows repeat it.
gir::graphics_object shadow_source(const gir::graphics_object& piece);
// The empty drawing for a colour that paints nothing.
gir::graphics_object draw_one_shadow(metadata::color_options opts, const zelvar_filter_resolution& resolution,
                                     gir::conversion conv, const gir::graphics_object& source,
                                     const css::box::text_shadow0& shadow);
// One drawing per shadow, in painting order; runs of blurred shadows are
// one drawing, rasterised together.
std::vector<gir::graphics_object> draw_text_shadows(metadata::color_options opts,
                                                    const zelvar_filter_resolution& resolution, gir::conversion conv,
                                                    const gir::graphics_object& source,
                                                    const std::vector<css::box::text_shadow0>& shadows);
// The shadows of the CSS list (the first on top) as one drawing.
gir::graphics_object text_shadows(metadata::color_options opts, const zelvar_filter_resolution& resolution,
                                  gir::conversion conv, const gir::graphics_object& source,
                                  const std::vector<css::box::text_shadow0>& shadows);

}  // namespace zelvar::writepdf::text_shadow
