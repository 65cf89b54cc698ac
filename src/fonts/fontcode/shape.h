#pragma once
// The bridge's shaping entries: a feature list or the fifteen on/off
// switches, a list of raw glyphs (each with the characters it stands for),
// one shaping call that runs GSUB and GPOS of the font object through the
// engine, and the shaped list read back entry by entry. Lists are values the
// caller owns; the shaping calls consume theirs. A failure while shaping
// does not lose the run: the glyphs come back with the first failure's text.
// Indices past a list, code points that are not scalar values, unknown
// selector kinds and a code point added to an empty raw list are broken
// contracts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/fontcode/font_object.h"
#include "fonts/shaping/gpos.h"
#include "fonts/shaping/gsub.h"

namespace zelvar::fontcode {

struct feature_list {
  std::vector<glyphery::gsub::feature_info> entries;
};
// Alternate n > 0 is stored as index n - 1 (result 1); 0 or less as none (0).
int feature_list_push(feature_list& list, uint32_t feature_tag, int alternate);

struct raw_glyph_list {
  std::vector<glyphery::gsub::raw_glyph> glyphs;
};
// Origin 0 is a glyph chosen directly; selector kind 0 none, else 1, 2, 3, 15, 16.
void raw_glyphs_push(raw_glyph_list& list, uint16_t glyph_index, uint32_t origin, uint16_t liga_component_pos,
                     bool small_caps, bool multi_subst_dup, bool is_vert_alt, bool fake_bold, bool fake_italic,
                     int selector);
void raw_glyphs_add_codepoint(raw_glyph_list& list, uint32_t code_point);

struct shaped_glyph_list {
  std::vector<glyphery::gpos::info> infos;
};

// The switches in order: common ligatures, discretionary, historical,
// contextual alternates, small-caps, all-small-caps, lining, old-style,
// proportional, tabular figures, diagonal fractions, stacked fractions,
// ordinals, slashed zero, vertical alternates.
using shaping_switches = std::array<bool, 15>;
// CCMP, LOCL and RLIG, plus the features of each switch that is on.
glyphery::gsub::feature_mask switches_mask(const shaping_switches& switches);

// Language "DFLT" is the script's default language system. `error` is set
// to the first failure's text, or cleared.
shaped_glyph_list shape(font_object& font, uint32_t script, uint32_t language, bool kerning, feature_list features,
                        raw_glyph_list glyphs, std::optional<std::string>& error);
shaped_glyph_list shape_with_switches(font_object& font, uint32_t script, uint32_t language, bool kerning,
                                      const shaping_switches& switches, raw_glyph_list glyphs,
                                      std::optional<std::string>& error);

struct glyph_info {
  uint16_t glyph_index = 0;
  size_t codepoint_count = 0;
  uint16_t liga_component_pos = 0;
  uint32_t origin = 0;  // 0 for a glyph chosen directly
  bool small_caps = false, multi_subst_dup = false, is_vert_alt = false, fake_bold = false, fake_italic = false;
  int selector = 0;
};

enum class placement_kind : uint8_t { none = 0, distance = 1, mark_anchor = 2, mark_overprint = 3, cursive_anchor = 4 };

struct glyph_position {
  uint16_t glyph_index = 0;
  uint16_t liga_component_pos = 0;
  int16_t kerning = 0;
  placement_kind kind = placement_kind::none;
  int32_t dx = 0, dy = 0;                      // distance
  uint32_t base_index = 0;                     // marks and cursive joins
  std::array<int16_t, 4> anchors = {0, 0, 0, 0};  // first x, y, second x, y
};

size_t list_len(const shaped_glyph_list& list);
glyph_info glyph_info_get(const shaped_glyph_list& list, size_t i);
uint32_t glyph_info_codepoint(const shaped_glyph_list& list, size_t i, size_t j);
glyph_position glyph_position_get(const shaped_glyph_list& list, size_t i);
bool glyph_positions_any_mark(const shaped_glyph_list& list);
bool glyph_positions_any_cursive(const shaped_glyph_list& list);

// Whether the font's GSUB offers smcp (and c2sc) for the script and
// language; false on any read failure.
bool font_has_small_caps(font_object& font, uint32_t script, uint32_t language);
bool font_has_all_small_caps(font_object& font, uint32_t script, uint32_t language);

// The text of a shaping failure: a read kind's or a shaping kind's.
std::string shape_error_text(const glyphery::gsub::shape_error& e);

}  // namespace zelvar::fontcode
