#pragma once
// The part of colour computation that needs no element: rgb() and cmyk()
// colours with plain components, and colours already computed. The style
// computation builds on it for the rest (currentcolor, hsl(), calc() and
// attr() components, named colours), which need the element's context.
#include <optional>

#include "css/syntax/color.h"

namespace zelvar::css::style::compute_vals {

// The computed colour, components clamped to 0..1 (rgb components from
// 0..255 or percentages, cmyk and alpha from 0..1 or percentages); nothing
// for a colour that needs an element's context to compute.
std::optional<color::color> compute_color(const color::spec_color& c);

}  // namespace zelvar::css::style::compute_vals
