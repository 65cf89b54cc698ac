/*
 * Picks the glyphs a subset needs and numbers them by their place in one growing list. subset_glyf
 * uses the list as a queue: visiting a composite appends its missing components, which are visited
 * in turn, so nested composites are followed to the end. into_glyf_table consumes the result, so
 * old ids must be read from it before.
 */
#include "fonts/subset/glyf_subset.h"

#include "base/abort.h"

namespace zelvar::glyphery::tables::glyf::subset {

using binary::read_error;
using binary::read_result;

namespace {

// Each component points at its glyph's place in the list, appending glyphs
// not yet there; the index keeps the search linear in the list only once.
void remap_components(composite_data& c, std::vector<uint16_t>& list,
                      std::unordered_map<uint16_t, uint16_t>& first_place) {
  for (composite_glyph& k : c.glyphs) {
    auto it = first_place.find(k.glyph_index);
    if (it != first_place.end()) {
      k.glyph_index = it->second;
      continue;
    }
    uint16_t place = static_cast<uint16_t>(list.size());
    list.push_back(k.glyph_index);
    first_place.emplace(k.glyph_index, place);
    k.glyph_index = place;
  }
}

}  // namespace

read_result<glyph_subset> subset_glyf(const glyf_table& source, std::span<const uint16_t> glyph_ids) {
  std::vector<uint16_t> list(glyph_ids.begin(), glyph_ids.end());
  std::unordered_map<uint16_t, uint16_t> first_place;
  // emplace keeps the first place of an id asked twice, so component references point there.
  for (size_t i = 0; i < list.size(); ++i) first_place.emplace(list[i], static_cast<uint16_t>(i));
  glyph_subset out;
  // The size is read afresh on each turn because the body appends. Asked ids 0 and 36, with 36
  // built from 70 and 71, give the list 0, 36, 70, 71, and 36 then refers to 2 and 3. A cycle ends
  // too, as a listed glyph is not appended again.
  for (size_t p = 0; p < list.size(); ++p) {
    // Past 65536 places new ids no longer fit; the subset would be refused anyway.
    if (p > 0xFFFF) return read_error::bad_value;
    uint16_t o = list[p];
    if (o >= source.records.size()) return read_error::bad_index;
    glyf_record r = source.records[o];
    if (std::holds_alternative<present_record>(r.r) && std::get<present_record>(r.r).number_of_contours < 0) {
      auto parsed = parse_record(r);
      if (!parsed) return parsed.error();
    }
    if (auto* g = std::get_if<glyph>(&r.r)) {
      if (auto* c = std::get_if<composite_data>(&g->data)) remap_components(*c, list, first_place);
    }
    out.entries.push_back({std::move(r), o});
  }
  for (size_t i = 0; i < out.entries.size(); ++i) out.old_to_new[out.entries[i].old_id] = static_cast<uint16_t>(i);
  return out;
}

uint16_t old_glyph_id(const glyph_subset& s, size_t i) {
  if (i >= s.entries.size()) abort::abort("old_glyph_id: index out of bounds");
  return s.entries[i].old_id;
}

glyf_table into_glyf_table(glyph_subset s) {
  glyf_table t;
  t.records.reserve(s.entries.size());
  for (auto& e : s.entries) t.records.push_back(std::move(e.record));
  return t;
}

}  // namespace zelvar::glyphery::tables::glyf::subset

namespace zelvar::glyphery::subset {

uint16_t new_glyph_id(const std::unordered_map<uint16_t, uint16_t>& old_to_new, uint16_t old_id) {
  auto it = old_to_new.find(old_id);
  return it == old_to_new.end() ? 0 : it->second;
}

}  // namespace zelvar::glyphery::subset
