#pragma once
// Reducing the one font of a CFF table to a list of glyphs, renumbered in
// list order, at the level of whole charstrings: each kept charstring is
// copied byte for byte, and subroutines, Private DICTs and the other Top
// DICT entries are carried over unchanged. On request a name-keyed result of
// 256 glyphs or more becomes CID-keyed (Adobe-Identity-0, glyph i is CID i).
#include <cstdint>
#include <span>

#include "fonts/cff/cff.h"

namespace zelvar::glyphery::cff::subset {

// bad_index for a glyph without a charstring, SID or CID, or Font DICT.
binary::read_result<cff_table> subset_cff(cff_table table, std::span<const uint16_t> glyph_ids,
                                          bool convert_large_cff_to_cid);
// The font becomes CID-keyed in place; the answer is its new charset.
binary::read_result<charset> convert_to_cid(index_store& string_index, cff_font& font);

}  // namespace zelvar::glyphery::cff::subset
