#pragma once
// The soft mask that carries a gradient's opacity, its shadings being
// opaque: a luminosity mask whose group paints, in DeviceGray, a shading of
// the gradient's geometry and spread whose gray at every point is the
// gradient's opacity there. The mask's form is never compressed.
#include <utility>

#include "geom/matrix.h"
#include "pdf/writer.h"
#include "writepdf/gradient.h"

namespace zelvar::writepdf::pattern::gradient_opacity {

// The pair function of two stops: their opacities, linearly.
pdf::dict opacity_pair_function(const gradient_stop::stop& a, const gradient_stop::stop& b);

// Writes the mask at `mask` over the measured extent; a pad gradient with
// fewer than two stops raises "stop_opacity_function: empty list" or
// "stop_opacity_function: singleton list".
void stop_opacity_function(bool compress, pdf::ref mask, std::pair<matrix::point, matrix::point> extent,
                           const gradient::gradient_description& gradient, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::pattern::gradient_opacity
