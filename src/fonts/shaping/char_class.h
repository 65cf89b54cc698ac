#pragma once
// Character classes the shaping code asks of the Unicode data: the
// combining class used to put marks in a canonical order (with the Hebrew,
// Telugu and Thai classes renumbered so that marks sort as fonts expect),
// whether a run holds anything but nonspacing marks, and which shaper a
// script tag goes to.
#include <cstdint>
#include <span>

#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery::char_class {

enum class shaper : uint8_t { arabic, default_shaper, indic, khmer, syriac, thai_lao };

shaper shaper_class(tag::tag script);
uint8_t modified_combining_class(char32_t c);
// Each maximal run of marks (code points from U+0300 on with a nonzero
// modified class) sorted stably by that class.
void sort_mark_runs(std::span<char32_t> text);
// True when some code point is not a nonspacing mark (Mn).
bool has_non_mark(std::span<const char32_t> text);

}  // namespace zelvar::glyphery::char_class
