#pragma once
// Computing the length-and-percentage family: sizes, margins, paddings,
// offsets, spacings, border widths and radii, positions, line-height,
// vertical-align and the SVG lengths. Lengths come out in points (SVG lengths
// in CSS pixels); percentages stay relative except for line-height and
// vertical-align, which resolve them against the font size and line height.
// A calc() of the wrong kind, and any length that is not finite, gives the
// property's fixed failure value.
#include <cstdint>
#include <vector>

#include "css/props/annot_props.h"
#include "css/props/box.h"
#include "css/props/fonts.h"
#include "css/props/svgstyle.h"
#include "css/props/text.h"
#include "css/style/compute_vals.h"

namespace zelvar::css::style::compute_vals {

// Width and height are auto for the table parts whose size their rows or
// columns decide.
box::width compute_width(const context& ctx, const box::spec_width& s, double font_size, const box::display& d);
box::width compute_height(const context& ctx, const box::spec_width& s, double font_size, const box::display& d);
box::min_width compute_min_size(const context& ctx, const box::spec_min_width& s, double font_size);
box::max_width compute_max_size(const context& ctx, const box::spec_max_width& s, double font_size);
box::margin compute_margin(const context& ctx, const box::spec_margin& s, double font_size);
box::padding compute_padding(const context& ctx, const box::spec_padding& s, double font_size);
box::position_offset compute_position_offset(const context& ctx, const box::spec_position_offset& s,
                                             double font_size);
box::word_spacing compute_word_spacing(const context& ctx, const box::spec_word_spacing& s, double font_size);
box::letter_spacing compute_letter_spacing(const context& ctx, const box::spec_letter_spacing& s, double font_size);
box::flex_basis compute_flex_basis(const context& ctx, const box::spec_flex_basis& s, double font_size);
box::column_width compute_column_width(const context& ctx, const box::spec_column_width& s, double font_size);
box::column_gap compute_column_gap(const context& ctx, const box::spec_column_gap& s, double font_size);
// 0 whenever the side's line style (column-rule-style for the rule) is none
// or hidden.
box::border_width compute_border_width(const context& ctx, const box::spec_border_width& s, double font_size,
                                       box::line_style style);
box::cellspacing compute_border_spacing(const context& ctx, const box::spec_cellspacing& s, double font_size);
box::radius compute_border_radius(const context& ctx, const box::spec_radius& s, double font_size);
box::clip compute_clip(const context& ctx, const box::spec_clip& s, double font_size);
box::border_clip compute_border_clip(const context& ctx, const box::spec_border_clip& s, double font_size);
box::margin_alt compute_margin_alt(const context& ctx, const box::spec_margin_alt& s, double font_size);
text::text_indent compute_text_indent(const context& ctx, const text::spec_text_indent& s, double font_size);
box::translation_value compute_translation_value(const context& ctx, const box::spec_translation_value& s,
                                                 double font_size);
box::transform_origin compute_transform_origin(const context& ctx, const box::spec_transform_origin& s,
                                               double font_size);
box::object_position compute_object_position(const context& ctx, const box::spec_object_position& s,
                                             double font_size);
box::bg_length compute_bg_length(const context& ctx, const box::spec_bg_length& s, double font_size);
std::optional<box::bg_length> compute_maybe_bg_length(const context& ctx, const std::optional<box::spec_bg_length>& s,
                                                       double font_size);
box::background_position0 compute_background_position(const context& ctx, const box::spec_background_position0& s,
                                                       double font_size);
box::background_size0 compute_background_size(const context& ctx, const box::spec_background_size0& s,
                                              double font_size);
annot_props::zelvar_pdf_annotation_position compute_annotation_position(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_position& s, double font_size);

fonts::line_height compute_line_height(const context& ctx, const fonts::spec_line_height& s, double font_size);
// The line height in points: a number times the font size, none 0, normal
// 1.2 times the font size.
double line_height_points(const fonts::line_height& lh, double font_size);
box::vertical_align compute_vertical_align(const context& ctx, const box::spec_vertical_align& s, double font_size,
                                           const fonts::line_height& line_height);

// SVG lengths, in user units (CSS pixels).
svgstyle::svg_length compute_stroke_width(const context& ctx, const svgstyle::spec_svg_length& s, double font_size);
double compute_stroke_dashoffset(const context& ctx, const svgstyle::spec_dashoffset& s, double font_size);
// Empty (no dashing) when the entries add up to 0 or less.
svgstyle::dasharray compute_stroke_dasharray(const context& ctx, const svgstyle::spec_dasharray& s, double font_size);
svgstyle::baseline_shift compute_baseline_shift(const context& ctx, const svgstyle::spec_baseline_shift& s,
                                                double font_size);
// User units of an SVG length; 0 for a percentage.
double svg_length_px(const svgstyle::svg_length& l);
// Points with negatives raised to 0; 0 for a length that is not finite.
double nonneg_length_to_points(const context& ctx, const units::length& len, double font_size);

}  // namespace zelvar::css::style::compute_vals
