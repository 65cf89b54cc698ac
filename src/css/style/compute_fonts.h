#pragma once
// Computing font values. font-size comes first for every element: the other
// em and ex lengths of the element resolve against its result. Weight and
// stretch keywords step from the parent's value; font-family may come from
// an attribute.
#include <array>

#include "css/props/fonts.h"
#include "css/style/compute_vals.h"

namespace zelvar::css::style::compute_vals {

// Points; em, ex and percentages take the parent's size. A calc() that gives
// no length or percentage, and a size that is not finite, give 12.
double compute_font_size(const context& ctx, double parent_size, const fonts::spec_font_size& s);
fonts::font_weight compute_font_weight(const context& ctx, const fonts::font_weight& parent,
                                       const fonts::spec_font_weight& s);
fonts::font_stretch compute_font_stretch(const context& ctx, fonts::font_stretch parent,
                                         const fonts::spec_font_stretch& s);
fonts::font_stretch compute_font_stretch(fonts::font_stretch parent, const fonts::spec_font_stretch& s);
fonts::font_family compute_font_family(const context& ctx, const fonts::spec_font_family& s);

// The next wider and narrower stretch by the parent's index, ends kept.
extern const std::array<fonts::font_stretch, 9> wider_stretch;
extern const std::array<fonts::font_stretch, 9> narrower_stretch;

}  // namespace zelvar::css::style::compute_vals
