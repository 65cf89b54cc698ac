#pragma once
// Glyph positioning: one positioning record per substituted glyph, filled by
// the font's GPOS lookups (kerning, distances, mark and cursive attachment)
// chosen by script, language and the requested features, or by overprinting
// marks on their base when the font has no GPOS table. Values are in font
// design units. Placements that point at another record use indices into the
// same list, always of an earlier record for marks and of the next joined
// glyph for cursive anchors. Every lookup makes one pass over the records;
// a mark is offered as the attachment of at most mark_to_mark_reach later
// marks, so a long run of marks stays linear.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "fonts/shaping/context.h"
#include "fonts/shaping/gsub.h"
#include "fonts/shaping/layout.h"

namespace zelvar::glyphery::gpos {

using layout::adjust;
using layout::anchor;
using layout::read_error;
using layout::read_result;

struct placement_none {
  friend bool operator==(const placement_none&, const placement_none&) = default;
};
struct distance {
  int32_t dx = 0, dy = 0;
  friend bool operator==(const distance&, const distance&) = default;
};
struct mark_anchor {
  size_t base_index = 0;
  anchor base_anchor, mark;
  friend bool operator==(const mark_anchor&, const mark_anchor&) = default;
};
struct mark_overprint {
  size_t base_index = 0;
  friend bool operator==(const mark_overprint&, const mark_overprint&) = default;
};
struct cursive_anchor {
  size_t next_index = 0;
  bool right_to_left = false;
  anchor entry, exit;
  friend bool operator==(const cursive_anchor&, const cursive_anchor&) = default;
};
using placement = std::variant<placement_none, distance, mark_anchor, mark_overprint, cursive_anchor>;

struct info {
  gsub::raw_glyph glyph;
  placement place;
  int16_t kerning = 0;
  bool is_mark = false;
};

// How many later marks one mark is offered to by mark-to-mark attachment.
constexpr size_t mark_to_mark_reach = 64;

std::vector<info> init_infos(const layout::glyph_definitions* gdef, std::vector<gsub::raw_glyph> glyphs);

void apply_adjust(info& record, const adjust& a);

read_result<bool> apply_gpos(layout::table_cache& cache, const layout::glyph_definitions* gdef, bool kerning,
                             const gsub::feature_request& features, tag::tag script, std::optional<tag::tag> lang,
                             std::vector<info>& records);
read_result<bool> apply_gpos_lookup(layout::table_cache& cache, const layout::glyph_definitions* gdef,
                                    size_t lookup_index, std::vector<info>& records);
void mark_overprint_fallback(std::vector<info>& records);

context::glyph_view view(const std::vector<info>& records);

}  // namespace zelvar::glyphery::gpos
