#pragma once
// The GSUB stage of Khmer. The run is cut into syllables (a base, then up
// to four subscript consonants, four vowel signs and the closing signs);
// a cluster with no base gets a dotted circle to stand on. A subscript Ro
// (coeng, ro) and a pre-base vowel sign move in front of the base, the
// glyphs are marked for the features that may act on them, and two lookup
// lists apply: the basic features, each where its mark allows, and the
// presentation features everywhere. The syllables are worked on as copies:
// after an error the buffer is as it came.
//
// preprocess_khmer splits the two-part vowel signs (adding the pre-base
// part before each) and puts marks in canonical order, before mapping.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/shaping/gsub.h"

namespace zelvar::glyphery::khmer {

enum class khmer_char_class : uint8_t {
  avagraha, bindu, cantillation, consonant, consonant_dead, consonant_killer, consonant_medial,
  consonant_placeholder, consonant_post_repha, consonant_pre_repha, consonant_with_stacker, dotted_circle,
  gemination_mark, invisible_stacker, joiner, modifying_letter, non_joiner, nukta, number, placeholder,
  pure_killer, register_shifter, syllable_modifier, symbol, virama, visarga, vowel_dependent, vowel_independent,
};
enum class khmer_mark_placement : uint8_t {
  bottom, left, left_and_right, overstruck, right, top, top_and_bottom, top_and_left, top_and_left_and_right,
  top_and_right,
};
struct khmer_info {
  std::optional<khmer_char_class> cls;
  std::optional<khmer_mark_placement> placement;
};
khmer_info khmer_char_class_of(char32_t c);

// Builds the result in a new array: linear in the text.
void preprocess_khmer(std::u32string& code_points);

struct khmer_run {
  std::vector<gsub::raw_glyph> glyphs;
  bool syllable = false;
};
// Every glyph must be mapped from a character (else unexpected_glyph_origin);
// broken clusters get the dotted circle glyph in front unless it is 0.
binary::basic_result<std::vector<khmer_run>, gsub::shaper_error> cut_khmer_syllables(
    std::vector<gsub::raw_glyph> glyphs, uint16_t dotted_circle);

std::optional<gsub::shape_error> gsub_apply_khmer(uint16_t dotted_circle, layout::table_cache& cache,
                                                  const layout::glyph_definitions* gdef, tag::tag script,
                                                  std::optional<tag::tag> lang, std::vector<gsub::raw_glyph>& glyphs);

}  // namespace zelvar::glyphery::khmer
