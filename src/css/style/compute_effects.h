#pragma once
// Computing transforms, shadows and filters. Transform functions become
// affine matrices (translations in points) or translations that keep their
// percentages; shadow lengths are in points; filter lengths are in CSS
// pixels, the unit the filter effects work in.
#include "css/props/box.h"
#include "css/props/filter_values.h"
#include "css/style/compute_vals.h"
#include "css/syntax/color.h"

namespace zelvar::css::style::compute_vals {

box::transform compute_transform(const context& ctx, const box::spec_transform& s, double font_size);
box::transform_function compute_transform_function(const context& ctx, const box::spec_transform_function& s,
                                                   double font_size);
// A number, or 0 when nothing gives one.
double compute_transform_number(const context& ctx, const box::spec_transform_number& s);
// Radians, or 0 when nothing gives an angle.
double compute_transform_angle(const context& ctx, const box::spec_transform_angle& s);

box::text_shadow compute_text_shadow(const context& ctx, const color::color& current, const box::spec_text_shadow& s,
                                     double font_size);
box::box_shadow compute_box_shadow(const context& ctx, const color::color& current, const box::spec_box_shadow& s,
                                   double font_size);
box::text_shadow0 compute_text_shadow_entry(const context& ctx, const color::color& current,
                                            const box::spec_text_shadow0& s, double font_size);
box::box_shadow0 compute_box_shadow_entry(const context& ctx, const color::color& current,
                                          const box::spec_box_shadow0& s, double font_size);
// Points; 0 when nothing gives a length.
double compute_shadow_length(const context& ctx, const box::spec_shadow_length& s, double font_size);
double compute_shadow_length_nonneg(const context& ctx, const box::spec_shadow_length& s, double font_size);

filter_props::filter compute_filter(const context& ctx, const color::color& current,
                                    const filter_props::spec_filter& s, double font_size);
filter_props::filter0 compute_filter_function(const context& ctx, const color::color& current,
                                              const filter_props::spec_filter0& s, double font_size);
// CSS pixels, raised to 0 when negative.
double compute_filter_length(const context& ctx, const filter_props::spec_filter0_length& s, double font_size);

// The sRGB channels and alpha a drop shadow is painted with.
filter_props::shadow_color shadow_color_of(const color::color& c);

}  // namespace zelvar::css::style::compute_vals
