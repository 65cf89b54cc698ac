#pragma once
// The Indic shaping classes of characters and the cutting of a glyph run
// into syllables. The class table covers the ten Indic scripts and the
// characters met in their text (joiners, the dotted circle, placeholders,
// Vedic signs) and does not depend on the run's script. Cutting follows a
// grammar of bounded repetitions (module syllable), so it costs time linear
// in the run, and concatenating the runs gives back the input glyphs.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fonts/shaping/gsub.h"

namespace zelvar::glyphery::indic {

enum class indic_char_class : uint8_t {
  bindu, visarga, avagraha, nukta, virama, cantillation, gemination_mark, pure_killer, syllable_modifier,
  consonant, vowel_independent, vowel_dependent, consonant_dead, consonant_medial, consonant_placeholder,
  consonant_with_stacker, consonant_pre_repha, modifying_letter, placeholder, number, symbol, joiner,
  non_joiner, dotted_circle,
  none,  // not a class: the table's mark for "no class"
};
enum class mark_placement : uint8_t {
  top, right, bottom, left, left_and_right, top_and_right, top_and_left, top_left_and_right, top_and_bottom,
  overstruck,
  none,
};

struct char_info {
  std::optional<indic_char_class> cls;
  std::optional<mark_placement> placement;
};
char_info indic_char_class_of(char32_t c);

// The class of a glyph's character; none for a glyph without one.
std::optional<indic_char_class> class_of(const gsub::raw_glyph& g);
bool is_ra(char32_t c);
bool is_ra(const gsub::raw_glyph& g);

// The groups the shaper tests.
bool base_capable(indic_char_class c);
bool is_matra(indic_char_class c);
bool is_syllable_modifier(indic_char_class c);
bool is_smvd(indic_char_class c);
bool is_attaching(indic_char_class c);

enum class syllable_kind : uint8_t { consonant, vowel, standalone, symbol, broken };

struct syllable_run {
  std::vector<gsub::raw_glyph> glyphs;
  std::optional<syllable_kind> kind;  // none: glyphs outside any syllable
};

// The glyphs must all be mapped from characters; a glyph without one gives
// unexpected_glyph_origin.
binary::basic_result<std::vector<syllable_run>, gsub::shaper_error> cut_indic_syllables(
    std::vector<gsub::raw_glyph> glyphs);

}  // namespace zelvar::glyphery::indic
