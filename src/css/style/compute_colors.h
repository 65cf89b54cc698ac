#pragma once
// Computing colours: currentcolor and attr() resolved, the functional forms
// turned into components from 0 to 1, named colours and overprint wrappers
// kept so that output can still map them to the document's colour rules.
// A component combination that does not make sense gives black (cmyk(0, 0,
// 0, 0) for the cmyk forms), without a message.
#include <optional>

#include "css/props/annot_props.h"
#include "css/props/svgstyle.h"
#include "css/style/compute_vals.h"
#include "css/syntax/color.h"

namespace zelvar::css::style::compute_vals {

// `current` is the element's computed colour, or the parent's when the
// property computed is color itself.
color::color compute_color(const context& ctx, const color::color& current, const color::spec_color& s);
// The colour inside an overprint wrapper, by the same rules.
color::color compute_overprint_color(const context& ctx, const color::color& current,
                                     const color::spec::zelvar_overprint& s);

color::computed::rgb compute_rgb(const context& ctx, const color::spec_color_value& red,
                                 const color::spec_color_value& green, const color::spec_color_value& blue);
color::computed::rgba compute_rgba(const context& ctx, const color::spec::rgba& s);
color::computed::cmyk compute_cmyk(const context& ctx, const color::spec_color_value& cyan,
                                   const color::spec_color_value& magenta, const color::spec_color_value& yellow,
                                   const color::spec_color_value& black);
color::color compute_hsla(const context& ctx, const color::spec::hsla& s);
double compute_alpha(const context& ctx, const color::spec_color_value& v);

svgstyle::paint compute_paint(const context& ctx, const color::color& current, const svgstyle::spec_paint& s);
annot_props::zelvar_pdf_annotation_color compute_annotation_color(
    const context& ctx, const color::color& current, const annot_props::spec_zelvar_pdf_annotation_color& s);

// The attribute's text as a specified colour, not computed; nothing without
// a base, without the attribute, for text that is no colour, or for an attr()
// reference.
std::optional<color::spec_color> attr_color(const context& ctx, xmlname::xmlname name);

}  // namespace zelvar::css::style::compute_vals
