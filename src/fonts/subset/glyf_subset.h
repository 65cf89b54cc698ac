#pragma once
// Choosing and renumbering the TrueType glyphs of a subset font. The asked
// glyphs keep their order as new ids 0..k-1; glyphs reached only through
// composites follow in the order first met, and composite references are
// rewritten to the new ids. Only composites are parsed; other glyphs stay
// views on the source bytes, so the source font must outlive the subset.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "fonts/glyphery/glyf.h"

namespace zelvar::glyphery::tables::glyf::subset {

struct glyph_subset_entry {
  glyf_record record;
  uint16_t old_id = 0;
};

struct glyph_subset {
  std::vector<glyph_subset_entry> entries;  // new-id order
  std::unordered_map<uint16_t, uint16_t> old_to_new;  // an id asked twice maps to its last place
};

// bad_index for an asked or referenced id beyond the font's glyphs; a
// composite's parse error as it is.
binary::read_result<glyph_subset> subset_glyf(const glyf_table& source, std::span<const uint16_t> glyph_ids);
inline size_t glyph_count(const glyph_subset& s) { return s.entries.size(); }
uint16_t old_glyph_id(const glyph_subset& s, size_t i);
glyf_table into_glyf_table(glyph_subset s);

}  // namespace zelvar::glyphery::tables::glyf::subset

namespace zelvar::glyphery::subset {
// The new id of an old glyph, 0 when the subset lacks it.
uint16_t new_glyph_id(const std::unordered_map<uint16_t, uint16_t>& old_to_new, uint16_t old_id);
}  // namespace zelvar::glyphery::subset
