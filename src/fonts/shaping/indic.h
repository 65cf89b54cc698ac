#pragma once
// The GSUB stage of the ten Indic scripts. The run is cut into syllables;
// each syllable gets its dotted circle when broken, its reph, base
// consonant and the place of every glyph, is reordered by place, has the
// basic features applied one by one where the glyphs allow them, has its
// pre-base matra, reph and pre-base-reordering consonant moved to their
// final places, and then takes the presentation features.
//
// Fonts with the newer script tags ('dev2', ...) and fonts with only the
// older ones ('deva', ...) differ in where the virama sits while the basic
// features see it. A syllable that cannot be shaped (no dotted circle
// glyph, a glyph with no place, a lookup that fails) is left as it stands
// and counted; the run still succeeds.
#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/shaping/gsub.h"

namespace zelvar::glyphery::indic {

// The tag of the newer generation for one of the ten older script tags.
tag::tag to_indic2_tag(tag::tag indic1);

std::optional<gsub::shape_error> gsub_apply_indic(uint16_t dotted_circle, layout::table_cache& cache,
                                                  const layout::glyph_definitions* gdef, tag::tag script,
                                                  std::optional<tag::tag> lang, std::vector<gsub::raw_glyph>& glyphs);

// How many syllables this thread has left unshaped since it started, for
// the debugging of fonts and of the conformance runs.
uint64_t failed_syllables();

}  // namespace zelvar::glyphery::indic
