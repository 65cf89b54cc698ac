/*
 * Turns character-to-glyph mappings into a cmap subtable, answers lookups in it and writes it as
 * table bytes. collect_cmap_mappings walks the chosen source subtable and tracks the highest
 * character plane among the pairs it keeps; build_cmap lets that plane choose the format, and
 * write_owned_cmap lays out the result. Collected glyph ids are still the source font's, so a
 * caller that renumbers glyphs must do it before build_cmap, because both the format and the
 * cutting into runs depend on the id values. The builders rely on the map's ascending character
 * order.
 */
#include "fonts/subset/cmap_subset.h"

#include <algorithm>

#include "fonts/glyphery/macroman.h"

namespace zelvar::glyphery::tables::cmap::subset {

using binary::read_error;
using binary::read_result;
using binary::write_buffer;
using binary::write_error;
using binary::write_result;
using glyphery::cmap::sequential_map_group;

namespace {

uint32_t code_of(const character& c) {
  if (const auto* u = std::get_if<font::unicode_char>(&c)) return u->c;
  return std::get<font::symbol_char>(c).code;
}

// A run of codes on its way into format 4. glyph_ids has an entry for each code from start on, 0
// for codes without a mapping, and end is settled only when the run is closed.
struct format4_segment {
  uint32_t start = 0, end = 0;
  std::vector<uint16_t> glyph_ids;
  bool consecutive_glyph_ids = true;
};

owned_cmap_subtable build_mac_roman(const cmap_mappings& m) {
  bool wide = false;
  for (const auto& [c, g] : m.mappings) wide = wide || g > 0xFF;
  if (!wide) {
    owned_format0 f;
    for (const auto& [c, g] : m.mappings)
      if (auto b = macroman::char_to_macroman(code_of(c))) f.glyph_id_array[*b] = static_cast<uint8_t>(g);
    return f;
  }
  // Format 0 holds 8-bit ids only: cutting a larger id would map the
  // character to another glyph, so the codes go into a format 6 range.
  std::map<uint8_t, uint16_t> by_code;
  // Mac Roman bytes do not follow Unicode order, so they are sorted again here to find the lowest
  // and highest of the range.
  for (const auto& [c, g] : m.mappings)
    if (auto b = macroman::char_to_macroman(code_of(c))) by_code[*b] = g;
  owned_format6 f;
  f.first_code = by_code.begin()->first;
  // The range is dense: bytes 65 and 68 give first_code 65 and 4 entries, the two in between
  // staying at glyph 0.
  f.glyph_id_array.assign(static_cast<size_t>(by_code.rbegin()->first - f.first_code) + 1, 0);
  for (const auto& [b, g] : by_code) f.glyph_id_array[b - f.first_code] = g;
  return f;
}

owned_format12 build_format12(const cmap_mappings& m) {
  owned_format12 f;
  uint16_t last_glyph = 0;
  for (const auto& [c, g] : m.mappings) {
    uint32_t code = code_of(c);
    // A group grows only while code and glyph both step by 1: 0x1F600 to 10, 0x1F601 to 11 and
    // 0x1F602 to 20 give one group of two codes from glyph 10 and one of a single code from glyph
    // 20.
    if (!f.groups.empty() && code == f.groups.back().end_char_code + 1 &&
        g == static_cast<uint16_t>(last_glyph + 1)) {
      f.groups.back().end_char_code = code;
    } else {
      f.groups.push_back(sequential_map_group{code, code, g});
    }
    last_glyph = g;
  }
  return f;
}

}  // namespace

// Works in two passes. The first cuts the mappings into segments and notes where each one's ids
// start in the glyph array; the second turns those positions into offsets, which depend on the
// final number of segments.
read_result<owned_format4> build_format4(const cmap_mappings& m) {
  owned_format4 f;
  std::vector<size_t> awaiting;
  auto add_segment = [&](const format4_segment& s) {
    f.start_codes.push_back(static_cast<uint16_t>(s.start));
    f.end_codes.push_back(static_cast<uint16_t>(s.end));
    if (s.consecutive_glyph_ids) {
      // The delta works modulo 65536: start 65 with first glyph 5 gives 65476, and 65 + 65476
      // wraps back to 5.
      f.id_deltas.push_back(static_cast<uint16_t>(s.glyph_ids.front() - s.start));
      f.id_range_offsets.push_back(0);
    } else {
      f.id_deltas.push_back(0);
      awaiting.push_back(f.start_codes.size() - 1);
      f.id_range_offsets.push_back(static_cast<uint16_t>(std::min<size_t>(f.glyph_id_array.size(), 0xFFFF)));
      if (f.glyph_id_array.size() > 0xFFFF) return false;
      f.glyph_id_array.insert(f.glyph_id_array.end(), s.glyph_ids.begin(), s.glyph_ids.end());
    }
    return true;
  };
  std::optional<format4_segment> open;
  uint32_t prev = 0;
  for (const auto& [c, g] : m.mappings) {
    uint32_t code = code_of(c) & 0xFFFF;
    if (!open) {
      open = format4_segment{code, code, {g}, true};
      prev = code;
      continue;
    }
    uint32_t gap = code > prev ? code - prev : 0;
    uint32_t missing = gap == 0 ? 0 : gap - 1;
    // Up to 3 missing codes are bridged with zeros, which takes at most 6 bytes against the 8 of a
    // new segment. A run of 4 or more consecutive ids is closed at any gap instead, because
    // bridging would cost it the delta form and force all its ids into the array.
    if (missing > 3 || (gap >= 2 && open->consecutive_glyph_ids && open->glyph_ids.size() >= 4)) {
      open->end = prev;
      if (!add_segment(*open)) return read_error::limit_exceeded;
      open = format4_segment{code, code, {g}, true};
    } else if (gap >= 2) {
      // Codes 65, 66 and 68 with glyphs 5, 6 and 7 become one segment 65-68 with ids 5, 6, 0, 7;
      // the zero keeps index and code in step.
      open->glyph_ids.insert(open->glyph_ids.end(), missing, 0);
      open->consecutive_glyph_ids = false;
      open->glyph_ids.push_back(g);
    } else {
      if (g != static_cast<uint16_t>(open->glyph_ids.back() + 1)) open->consecutive_glyph_ids = false;
      open->glyph_ids.push_back(g);
    }
    prev = code;
  }
  if (open) {
    open->end = prev;
    if (!add_segment(*open)) return read_error::limit_exceeded;
  }
  // Format 4 ends with a segment for 0xFFFF. Its delta, 0 - 0xFFFF, is 1 in 16 bits, so 0xFFFF
  // maps to glyph 0. Being consecutive, it cannot make add_segment fail.
  add_segment(format4_segment{0xFFFF, 0xFFFF, {0}, true});
  size_t n = f.start_codes.size();
  for (size_t i : awaiting) {
    // An offset counts from its own entry, over the remaining offsets and into the glyph array.
    // With n = 3, i = 1 and position 0 that is 2 words, stored as 4 bytes; 32767 words is the most
    // whose byte count fits 16 bits.
    size_t words = n - i + f.id_range_offsets[i];
    if (words > 32767) return read_error::limit_exceeded;
    f.id_range_offsets[i] = static_cast<uint16_t>(2 * words);
  }
  return f;
}

read_result<owned_cmap> build_cmap(const cmap_mappings& m) {
  owned_cmap out;
  switch (m.plane) {
    case character_plane::mac_roman:
      out.encoding_records.push_back({1, 0, build_mac_roman(m)});
      break;
    case character_plane::basic_multilingual_plane:
    case character_plane::divine_plane: {
      auto f = build_format4(m);
      if (!f) return f.error();
      bool symbol = m.plane == character_plane::divine_plane;
      out.encoding_records.push_back({static_cast<uint16_t>(symbol ? 3 : 0), static_cast<uint16_t>(symbol ? 0 : 3),
                                      std::move(f).value()});
      break;
    }
    case character_plane::astral_plane:
      out.encoding_records.push_back({0, 4, build_format12(m)});
      break;
  }
  return out;
}

read_result<uint16_t> glyph_id_at(std::span<const uint16_t> array, size_t index) {
  if (index >= array.size()) return read_error::bad_index;
  return array[index];
}

// None means that the subtable does not cover the code, while a covered code without a glyph
// answers 0; callers must handle both.
read_result<std::optional<uint16_t>> map_glyph(const owned_cmap_subtable& s, uint32_t code) {
  using answer = std::optional<uint16_t>;
  if (const auto* f0 = std::get_if<owned_format0>(&s)) {
    if (code > 0xFF || code >= f0->glyph_id_array.size()) return answer();
    return answer(f0->glyph_id_array[code]);
  }
  if (const auto* f4 = std::get_if<owned_format4>(&s)) {
    if (code > 0xFFFF) return read_error::bad_value;
    size_t n = std::min({f4->start_codes.size(), f4->end_codes.size(), f4->id_deltas.size(), f4->id_range_offsets.size()});
    for (size_t i = 0; i < n; ++i) {
      if (code < f4->start_codes[i] || code > f4->end_codes[i]) continue;
      uint16_t r = f4->id_range_offsets[i];
      // 0xFFFF is treated like 0, as no offset at all, so the delta alone gives the glyph.
      if (r == 0 || r == 0xFFFF) return answer(static_cast<uint16_t>(code + f4->id_deltas[i]));
      // The byte distance from the start of id_range_offsets. For n = 3, i = 1, r = 4 and the
      // segment's first code it is 6, which is word 3, and taking off the 3 offsets leaves entry 0
      // of the glyph array.
      uint64_t o = (static_cast<uint64_t>(i) + code - f4->start_codes[i]) * 2 + r;
      // Below 2 * n the target would lie among the offsets themselves, and o / 2 - n would wrap.
      if (r % 2 != 0 || o < 2 * static_cast<uint64_t>(n)) return read_error::bad_index;
      auto g = glyph_id_at(f4->glyph_id_array, static_cast<size_t>(o / 2 - n));
      if (!g) return g.error();
      return answer(static_cast<uint16_t>(*g + f4->id_deltas[i]));
    }
    return answer();
  }
  auto in_array = [&](const std::vector<uint16_t>& a, uint32_t first) -> read_result<answer> {
    if (code < first || code - first >= a.size()) return answer();
    return answer(a[code - first]);
  };
  if (const auto* f6 = std::get_if<owned_format6>(&s)) return in_array(f6->glyph_id_array, f6->first_code);
  if (const auto* f10 = std::get_if<owned_format10>(&s)) return in_array(f10->glyph_id_array, f10->start_char_code);
  for (const sequential_map_group& g : std::get<owned_format12>(s).groups) {
    if (code < g.start_char_code || code > g.end_char_code) continue;
    // Added in 64 bits, so that a large start id cannot wrap to a small glyph id and pass the
    // check.
    uint64_t glyph = static_cast<uint64_t>(g.start_glyph_id) + (code - g.start_char_code);
    if (glyph > 0xFFFF) return read_error::bad_value;
    return answer(static_cast<uint16_t>(glyph));
  }
  return answer();
}

std::optional<owned_cmap_subtable> to_owned(const glyphery::cmap::cmap_subtable& s) {
  if (const auto* f0 = std::get_if<glyphery::cmap::format0>(&s.table)) {
    owned_format0 o{f0->language, std::vector<uint8_t>(256, 0)};
    for (size_t i = 0; i < f0->glyph_id_array.len() && i < 256; ++i) o.glyph_id_array[i] = f0->glyph_id_array[i];
    return o;
  }
  if (const auto* f4 = std::get_if<glyphery::cmap::format4>(&s.table)) {
    owned_format4 o;
    o.language = f4->language;
    o.end_codes = f4->end_codes.to_vector();
    o.start_codes = f4->start_codes.to_vector();
    for (int16_t d : f4->id_deltas.to_vector()) o.id_deltas.push_back(static_cast<uint16_t>(d));
    o.id_range_offsets = f4->id_range_offsets.to_vector();
    o.glyph_id_array = f4->glyph_id_array.to_vector();
    return o;
  }
  if (const auto* f6 = std::get_if<glyphery::cmap::format6>(&s.table))
    return owned_format6{f6->language, f6->first_code, f6->glyph_id_array.to_vector()};
  if (const auto* f10 = std::get_if<glyphery::cmap::format10>(&s.table))
    return owned_format10{f10->language, f10->start_char_code, f10->glyph_id_array.to_vector()};
  if (const auto* f12 = std::get_if<glyphery::cmap::format12>(&s.table))
    return owned_format12{f12->language, f12->groups.to_vector()};
  return std::nullopt;
}

namespace {

void u16s(write_buffer& out, const std::vector<uint16_t>& v) {
  for (uint16_t x : v) out.u16(x);
}

// The length field is written as 0 and patched once the subtable's size is known. After a failure
// the bytes written so far stay in the buffer, so the caller has to drop it.
write_result<std::monostate> write_subtable(write_buffer& out, const owned_cmap_subtable& s) {
  size_t start = out.bytes_written();
  // Formats 0, 4 and 6 keep a 16-bit length at byte 2, high byte first: the 262 bytes of a format
  // 0 are stored as 0x01 0x06.
  auto short_length = [&]() -> write_result<std::monostate> {
    size_t length = out.bytes_written() - start;
    if (length > 0xFFFF) return write_error::bad_value;
    out.written()[start + 2] = static_cast<uint8_t>(length >> 8);
    out.written()[start + 3] = static_cast<uint8_t>(length);
    return std::monostate{};
  };
  auto long_length = [&]() -> write_result<std::monostate> {
    size_t length = out.bytes_written() - start;
    if (length > 0xFFFFFFFFu) return write_error::bad_value;
    return binary::fill_span(out, binary::reserved_span{start + 4, 4}, static_cast<uint32_t>(length));
  };
  if (const auto* f0 = std::get_if<owned_format0>(&s)) {
    out.u16(0);
    out.u16(0);
    out.u16(f0->language);
    out.bytes(f0->glyph_id_array);
    return short_length();
  }
  if (const auto* f4 = std::get_if<owned_format4>(&s)) {
    if (f4->start_codes.size() > 0x7FFF) return write_error::bad_value;
    glyphery::cmap::format4_calculator calc{static_cast<uint16_t>(f4->start_codes.size())};
    out.u16(4);
    out.u16(0);
    out.u16(f4->language);
    out.u16(calc.seg_count_x2());
    out.u16(calc.search_range());
    out.u16(calc.entry_selector());
    out.u16(calc.range_shift());
    u16s(out, f4->end_codes);
    out.u16(0);
    u16s(out, f4->start_codes);
    u16s(out, f4->id_deltas);
    // The glyph array must follow directly, since the offsets run past the end of this array into
    // it.
    u16s(out, f4->id_range_offsets);
    u16s(out, f4->glyph_id_array);
    return short_length();
  }
  if (const auto* f6 = std::get_if<owned_format6>(&s)) {
    if (f6->glyph_id_array.size() > 0xFFFF) return write_error::bad_value;
    out.u16(6);
    out.u16(0);
    out.u16(f6->language);
    out.u16(f6->first_code);
    out.u16(static_cast<uint16_t>(f6->glyph_id_array.size()));
    u16s(out, f6->glyph_id_array);
    return short_length();
  }
  if (const auto* f10 = std::get_if<owned_format10>(&s)) {
    out.u16(10);
    out.u16(0);
    out.u32(0);
    out.u32(f10->language);
    out.u32(f10->start_char_code);
    out.u32(static_cast<uint32_t>(f10->glyph_id_array.size()));
    u16s(out, f10->glyph_id_array);
    return long_length();
  }
  const auto& f12 = std::get<owned_format12>(s);
  out.u16(12);
  out.u16(0);
  out.u32(0);
  out.u32(f12.language);
  if (f12.groups.size() > 0xFFFFFFFFu) return write_error::bad_value;
  out.u32(static_cast<uint32_t>(f12.groups.size()));
  for (const auto& g : f12.groups) {
    out.u32(g.start_char_code);
    out.u32(g.end_char_code);
    out.u32(g.start_glyph_id);
  }
  return long_length();
}

}  // namespace

write_result<std::monostate> write_owned_cmap(write_buffer& out, const owned_cmap& cmap) {
  if (cmap.encoding_records.size() > 0xFFFF) return write_error::bad_value;
  size_t table_start = out.bytes_written();
  out.u16(0);
  out.u16(static_cast<uint16_t>(cmap.encoding_records.size()));
  // A subtable's place is known only once those before it are written, so each record's offset is
  // reserved and filled later. Offsets count from the start of the cmap table, not of the buffer:
  // with a single record the first is 4 + 8 = 12.
  std::vector<binary::reserved_span> offsets;
  for (const auto& r : cmap.encoding_records) {
    out.u16(r.platform_id);
    out.u16(r.encoding_id);
    offsets.push_back(binary::reserve_span(out, 4));
  }
  for (size_t i = 0; i < cmap.encoding_records.size(); ++i) {
    size_t at = out.bytes_written() - table_start;
    if (at > 0xFFFFFFFFu) return write_error::bad_value;
    auto filled = binary::fill_span(out, offsets[i], static_cast<uint32_t>(at));
    if (!filled) return filled.error();
    auto written = write_subtable(out, cmap.encoding_records[i].sub_table);
    if (!written) return written.error();
  }
  return std::monostate{};
}

}  // namespace zelvar::glyphery::tables::cmap::subset

namespace zelvar::glyphery::subset {

using namespace tables::cmap::subset;

binary::read_result<cmap_mappings> collect_cmap_mappings(const font::chosen_subtable& chosen,
                                                         std::span<const uint16_t> glyph_ids, cmap_target target) {
  std::vector<bool> kept(65536, false);
  for (uint16_t g : glyph_ids) kept[g] = true;
  cmap_mappings out;
  auto walked = chosen.subtable.mappings([&](uint32_t code, uint16_t glyph) {
    if (glyph == 0 || !kept[glyph]) return;
    auto c = font::code_to_character(code, chosen.encoding);
    if (!c) return;
    character_plane plane = font::classify_character(*c);
    if (target == cmap_target::mac_roman && plane != character_plane::mac_roman) return;
    // The plane only ever moves up, so a single character from a higher plane changes the subtable
    // format for all the mappings.
    out.plane = std::max(out.plane, plane);
    out.mappings[*c] = glyph;
  });
  if (!walked) return walked.error();
  if (out.mappings.size() > 0xFFFF) return binary::read_error::limit_exceeded;
  return out;
}

}  // namespace zelvar::glyphery::subset
