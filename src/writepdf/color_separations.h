#pragma once
// The document's named (spot) colours as PDF Separation colour spaces: the
// colorant, an alternate space and a linear tint transform from white at
// tint 0 to the alternate colour at tint 1. Written once per document,
// after the device-colour policy is fixed and before any content, in name
// order; the references go into the colour-space map, where the Resources
// writer and gradients find them.
#include <optional>

#include "css/syntax/color.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"

namespace zelvar::writepdf::color_separations {

struct context {
  const log::log& g;
  const resource::loader::loader& l;
  const device_colors::device_colors& dc;
  const icc_cache::icc_cache& cache;
  const std::optional<colorconv::colorconv>& conversion;
  const color_conversion::color_conversion& option;
};

// An alternate colour other than RGB or CMYK raises "unexpected alternate
// color space": colour rules never make one.
void write_separation_colorspaces(const context& c, const css::color::colors& rules, colorspace::colorspace_map& m,
                                  pdf::pdf_writer& w);
void write_separation_colorspace(const context& c, const color_name::color_name& name,
                                 const css::color::color_rule& rule, colorspace::colorspace_map& m, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::color_separations
