#pragma once
// The GSUB stage of Arabic and Syriac: 'ccmp', then the joining form of
// every glyph from the Unicode joining types of the characters (and, for
// the Syriac Alaph, its joining group and the letter before it), then a
// fixed series of features, the form features only at glyphs of that form.
// The working glyphs are a copy: after an error the buffer is as it came.
//
// preprocess_arabic puts the combining marks of an Arabic run into the
// order the fonts expect, before the characters are mapped to glyphs.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fonts/shaping/gsub.h"

namespace zelvar::glyphery::arabic {

void preprocess_arabic(std::span<char32_t> code_points);

// The features gsub_apply_arabic applies, 'ccmp' first: the same whatever
// the run's style asks for, as the shaper is never handed the request.
const std::vector<tag::tag>& arabic_features();

std::optional<gsub::shape_error> gsub_apply_arabic(layout::table_cache& cache, const layout::glyph_definitions* gdef,
                                                   tag::tag script, std::optional<tag::tag> lang,
                                                   std::vector<gsub::raw_glyph>& glyphs);
std::optional<gsub::shape_error> gsub_apply_syriac(layout::table_cache& cache, const layout::glyph_definitions* gdef,
                                                   tag::tag script, std::optional<tag::tag> lang,
                                                   std::vector<gsub::raw_glyph>& glyphs);

}  // namespace zelvar::glyphery::arabic
