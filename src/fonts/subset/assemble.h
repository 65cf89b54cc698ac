#pragma once
// The sfnt file assembler: tables collected under their tags and written as
// one font file, tables in ascending tag order (directory and data alike),
// each starting on a multiple of 4, with the head's checkSumAdjustment made
// so that the whole file sums to 0xB1B0AFBA.
//
// An assembler goes open -> headed -> assembled: only a headed one (its head
// table added, which fixes the loca format) takes glyf and loca and can be
// written. Each stage is consumed by the next; a failure discards it.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/tables.h"
#include "fonts/glyphery/write.h"

namespace zelvar::glyphery::subset {

struct font_assembler {
  uint32_t sfnt_version = 0;
  std::map<uint32_t, std::vector<uint8_t>> tables;  // ascending tag order
};

struct headed_font_assembler {
  font_assembler assembler;
  binary::reserved_span check_sum_adjustment;
  tables::index_to_loc_format index_to_loc_format = tables::index_to_loc_format::short_offsets;
};

font_assembler new_assembler(uint32_t sfnt_version);
// Raw table bytes stored under the tag, replacing any earlier ones. head and
// glyf have their own entries; passing them here is a broken invariant.
void add_table(font_assembler& a, uint32_t tag, std::span<const uint8_t> bytes);
binary::write_result<headed_font_assembler> add_head_table(font_assembler a, const tables::head_table& head);
// glyf in the head's loca format, and loca from its offsets.
binary::write_result<std::monostate> add_glyf_table(headed_font_assembler& a, const tables::glyf::glyf_table& glyf);
binary::write_result<std::vector<uint8_t>> assemble(headed_font_assembler a);

}  // namespace zelvar::glyphery::subset
