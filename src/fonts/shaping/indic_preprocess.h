#pragma once
// The preparation of an Indic run's characters before glyph mapping: a
// dotted circle between an independent vowel and a vowel sign that must
// not follow it, two-part vowel signs split into their parts (the shaper
// places each part by itself), marks in canonical order, and the Kannada
// and Bengali spellings fonts expect. The result is built in a new array,
// so the work is linear in the run.
#include <string>

#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery::indic {

void preprocess_indic(std::u32string& code_points, tag::tag script);

}  // namespace zelvar::glyphery::indic
