#pragma once
// Thai and Lao need no syllables: their characters are prepared before
// mapping (SARA AM and the Lao AM split into nikhahit and aa, the nikhahit
// moved before the above-base marks it follows, marks put in canonical
// order), and their GSUB stage applies 'locl' and then 'ccmp' everywhere.
#include <optional>
#include <string>
#include <vector>

#include "fonts/shaping/gsub.h"

namespace zelvar::glyphery::thai_lao {

// Builds the result in a new array: linear in the text whatever it holds.
void preprocess_thai_lao(std::u32string& code_points);

std::optional<gsub::shape_error> gsub_apply_thai_lao(layout::table_cache& cache,
                                                     const layout::glyph_definitions* gdef, tag::tag script,
                                                     std::optional<tag::tag> lang,
                                                     std::vector<gsub::raw_glyph>& glyphs);

}  // namespace zelvar::glyphery::thai_lao
