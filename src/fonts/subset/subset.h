#pragma once
// The subset operation: from a font's tables and the glyphs a document used,
// the font program to embed. TrueType outlines give a complete smaller sfnt
// file whose glyph i is entry i of the list; CFF outlines give a bare CFF
// table holding the kept charstrings in list order. Glyph 0 is not added
// here: a caller that wants .notdef first lists 0 first.
//
// whole_font writes a complete font file from a table source (glyf and loca
// re-serialised, every other listed table copied).
#include <cstdint>
#include <span>
#include <vector>

#include "fonts/glyphery/post.h"
#include "fonts/glyphery/sfnt.h"
#include "fonts/glyphery/tables.h"
#include "fonts/glyphery/write.h"
#include "fonts/subset/cmap_subset.h"

namespace zelvar::glyphery::subset {

binary::read_write_result<std::vector<uint8_t>> make_subset(const table_source& font, std::span<const uint16_t> glyph_ids,
                                                            tables::cmap::subset::cmap_target target,
                                                            bool convert_large_cff_to_cid);
binary::read_write_result<std::vector<uint8_t>> subset_truetype(const table_source& font,
                                                                std::span<const uint16_t> glyph_ids,
                                                                tables::cmap::subset::cmap_mappings mappings);
binary::read_write_result<std::vector<uint8_t>> whole_font(const table_source& font, std::span<const uint32_t> tags);

}  // namespace zelvar::glyphery::subset

namespace zelvar::glyphery::tables {
// 32 bytes with the version 1.0 fields, else the 6-byte version 0.5 table.
void write_maxp(binary::write_buffer& out, const maxp_table& m);
// Version written as 1.0 and metricDataFormat as 0.
void write_hhea(binary::write_buffer& out, const hhea_table& h);
void write_hmtx(binary::write_buffer& out, const hmtx_table& h);
}  // namespace zelvar::glyphery::tables

namespace zelvar::glyphery::post {
// The 32-byte header; names are never written (subsets carry version 3.0).
void write_post(binary::write_buffer& out, const post_header& h);
}  // namespace zelvar::glyphery::post
