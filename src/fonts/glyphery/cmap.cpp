/*
 * Turns the bytes of a cmap table into typed views and maps character codes to glyph ids through
 * them. read_cmap keeps the table's scope, read_record_subtable applies a record's offset to it,
 * and parse_subtable checks the header and lays out the arrays. Lookups then work on those arrays,
 * either by dispatch on the format in cmap_subtable::lookup or through the sorted pieces of
 * cmap_index. Both routes get their glyph from format4::segment_glyph or group_glyph, so a change
 * there reaches both. The mappings walk feeds glyph_to_code_map, and its failures surface as the
 * error of the surrounding catch_read.
 */
#include "fonts/glyphery/cmap.h"

#include <algorithm>
#include <map>

namespace zelvar::glyphery::cmap {

using binary::catch_read;
using binary::fail;
using binary::read_array;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

namespace {
// More codes than Unicode holds: a walk past this is over overlapping data.
constexpr uint64_t walk_limit = 0x110000;
}  // namespace

// Takes the first match in file order, so with several records for one platform the later ones are
// never returned.
std::optional<encoding_record> cmap::record_for_platform(uint16_t platform) const {
  for (encoding_record r : encoding_records)
    if (r.platform_id == platform) return r;
  return std::nullopt;
}

std::optional<encoding_record> cmap::record_for_encoding(uint16_t platform, uint16_t encoding) const {
  for (encoding_record r : encoding_records)
    if (r.platform_id == platform && r.encoding_id == encoding) return r;
  return std::nullopt;
}

read_result<cmap> read_cmap(read_cursor& c) {
  return catch_read([&] {
    cmap t;
    // The scope has to be taken before anything is read, because record offsets count from the
    // version field and not from the record list.
    t.scope = c.rest();
    c.check(c.u16() == 0);
    t.encoding_records = c.array<encoding_record>(c.u16());
    return t;
  });
}

namespace {

cmap_subtable parse_subtable(read_cursor& c) {
  uint16_t format = c.u16();
  switch (format) {
    case 0: {
      format0 f;
      // 262 is the fixed size of this format: three 16-bit header fields (6 bytes) and 256
      // one-byte glyph ids. A larger stated length is accepted, and the excess is not read.
      c.check(c.u16() >= 262);
      f.language = c.u16();
      f.glyph_id_array = c.array<uint8_t>(256);
      return {f};
    }
    case 2: {
      format2 f;
      c.u16();
      f.language = c.u16();
      f.sub_header_keys = c.array<uint16_t>(256);
      uint16_t max_key = 0;
      // A key is a sub-header index times 8, the size of a sub-header. The number of sub-headers
      // is not stored, so the largest key gives it: a maximum of 16 means index 2, hence 3
      // sub-headers.
      for (uint16_t k : f.sub_header_keys) max_key = std::max(max_key, k);
      // Taken ahead of the sub-header array, since glyph_array measures its offsets from the first
      // sub-header.
      f.sub_headers_scope = c.rest();
      f.sub_headers = c.array<sub_header>(max_key / 8 + 1);
      return {f};
    }
    case 4: {
      format4 f;
      uint16_t length = c.u16();
      f.language = c.u16();
      uint16_t seg_x2 = c.u16();
      // The field holds twice the segment count, so an odd value cannot be halved into a whole
      // number of segments.
      c.check(seg_x2 % 2 == 0);
      // Passes over the three binary search fields (search range, entry selector, range shift);
      // lookups here do not use them.
      c.skip(6);
      size_t n = seg_x2 / 2;
      f.end_codes = c.array<uint16_t>(n);
      // A reserved 16-bit pad stands between the end codes and the start codes. Without this read
      // the three arrays that follow would be shifted by one item.
      c.u16();
      f.start_codes = c.array<uint16_t>(n);
      f.id_deltas = c.array<int16_t>(n);
      f.id_range_offsets = c.array<uint16_t>(n);
      // What the length leaves after the fixed part: 14 header bytes, the 2-byte pad and four
      // arrays of seg_x2 bytes each. With length 40 and seg_x2 4 that is 40 - 16 - 16 = 8 bytes,
      // or 4 glyph ids. The sum is signed so that a length too short for its segments shows as
      // negative and is refused below.
      int64_t glyph_bytes = static_cast<int64_t>(length) - 16 - 4 * static_cast<int64_t>(seg_x2);
      c.check(glyph_bytes >= 0 && glyph_bytes % 2 == 0);
      f.glyph_id_array = c.array<uint16_t>(static_cast<size_t>(glyph_bytes / 2));
      return {f};
    }
    case 6: {
      format6 f;
      c.u16();
      f.language = c.u16();
      f.first_code = c.u16();
      f.glyph_id_array = c.array<uint16_t>(c.u16());
      return {f};
    }
    case 10: {
      format10 f;
      c.check(c.u16() == 0);
      // The stated length is read only to move past it; the extent of the array comes from the
      // count further on.
      c.u32();
      f.language = c.u32();
      f.start_char_code = c.u32();
      f.glyph_id_array = c.array<uint16_t>(c.u32());
      return {f};
    }
    case 12: {
      format12 f;
      c.check(c.u16() == 0);
      c.u32();
      f.language = c.u32();
      f.groups = c.array<sequential_map_group>(c.u32());
      return {f};
    }
    default:
      fail(read_error::bad_version);
  }
}

}  // namespace

read_result<cmap_subtable> read_cmap_subtable(read_cursor& c) {
  return catch_read([&] { return parse_subtable(c); });
}

// Each record is parsed on a fresh cursor, so records can be read in any order and several may
// share one offset.
read_result<cmap_subtable> read_record_subtable(const cmap& table, const encoding_record& r) {
  read_cursor c = table.scope.offset(r.offset).cursor();
  return read_cmap_subtable(c);
}

read_result<read_array<uint16_t>> format2::glyph_array(size_t i) const {
  return catch_read([&] {
    sub_header h = sub_headers.get_item(i);
    if (h.entry_count == 0) return read_array<uint16_t>();
    // id_range_offset counts from its own position, which is 6 bytes into sub-header i. For i = 1
    // and an offset of 10 the array starts at 8 + 6 + 10 = 24, right behind three sub-headers.
    read_cursor c = sub_headers_scope.offset(i * 8 + 6 + h.id_range_offset).cursor();
    return c.array<uint16_t>(h.entry_count);
  });
}

// The shortest array decides, so an index below this count is valid in all four even when a caller
// fills them with different lengths.
size_t format4::segment_count() const {
  return std::min({start_codes.len(), end_codes.len(), id_deltas.len(), id_range_offsets.len()});
}

read_result<size_t> format4_glyph_index(size_t segment, uint16_t id_range_offset, uint32_t distance,
                                        size_t seg_count) {
  // The range offset counts in bytes from its own slot in the id_range_offsets array, and the
  // glyph array follows that array directly. Adding the slot's position and taking away the
  // seg_count slots gives the glyph index. With 4 segments, segment 2, offset 4 and distance 3:
  // sum = 4 + 6 + 4 = 14, and 14 / 2 - 4 = 3. A sum below 2 * seg_count would point back into the
  // offsets, so it is refused before the subtraction can wrap.
  uint64_t sum = static_cast<uint64_t>(id_range_offset) + 2ull * distance + 2ull * segment;
  if (sum < 2ull * seg_count || id_range_offset % 2 != 0) return read_error::bad_index;
  return static_cast<size_t>(sum / 2 - seg_count);
}

read_result<uint16_t> format4::segment_glyph(size_t i, uint32_t code) const {
  uint16_t start = start_codes.get_item(i);
  // The delta is added modulo 65536, so a negative one works as its unsigned counterpart: code 65
  // with delta -29 becomes 65 + 65507 = 65572, which is cut to 36.
  uint16_t delta = static_cast<uint16_t>(id_deltas.get_item(i));
  uint16_t iro = id_range_offsets.get_item(i);
  // Both 0 and 0xFFFF mean that the glyph comes from the delta alone, with no use of the glyph
  // array.
  if (iro == 0 || iro == 0xFFFF) return static_cast<uint16_t>(code + delta);
  auto index = format4_glyph_index(i, iro, code - start, id_range_offsets.len());
  if (!index) return index.error();
  if (*index >= glyph_id_array.len()) return read_error::bad_index;
  return static_cast<uint16_t>(glyph_id_array.get_item(*index) + delta);
}

namespace {

lookup_result lookup2(const format2& f, uint32_t code) {
  uint8_t high = (code >> 8) & 0xFF, low = code & 0xFF;
  // A code with a zero high byte is a single-byte code. If the key of its low byte is 0, that byte
  // selects the key, which leads to sub-header 0; otherwise the byte is a lead byte and key 0 is
  // used.
  size_t key_index = high != 0 ? high : (f.sub_header_keys.get_item(low) == 0 ? low : 0);
  size_t sh = f.sub_header_keys.get_item(key_index) / 8;
  if (sh >= f.sub_headers.len()) return read_error::bad_index;
  sub_header h = f.sub_headers.get_item(sh);
  // A byte outside the sub-header's range gives glyph 0 and not an empty result, unlike the other
  // formats, where a code outside the ranges has no mapping.
  if (!h.contains(low)) return std::optional<uint16_t>(0);
  auto array = f.glyph_array(sh);
  if (!array) return array.error();
  size_t k = static_cast<size_t>(low - h.first_code);
  if (k >= array->len()) return read_error::bad_index;
  uint16_t value = array->get_item(k);
  // Zero is tested before the delta is added, since it marks a missing glyph and would otherwise
  // turn into the glyph id_delta.
  if (value == 0) return std::optional<uint16_t>(0);
  return std::optional<uint16_t>(static_cast<uint16_t>(value + h.id_delta));
}

lookup_result lookup4(const format4& f, uint32_t code) {
  if (code > 0xFFFF) return read_error::bad_value;
  size_t n = f.segment_count();
  for (size_t i = 0; i < n; ++i) {
    if (f.start_codes.get_item(i) <= code && code <= f.end_codes.get_item(i)) {
      // The first segment that contains the code settles the answer. If its glyph cannot be read,
      // the error is returned and later segments are not tried.
      auto g = f.segment_glyph(i, code);
      if (!g) return g.error();
      return std::optional<uint16_t>(*g);
    }
  }
  return std::optional<uint16_t>();
}

lookup_result group_glyph(const sequential_map_group& g, uint32_t code) {
  uint32_t glyph = code - g.start_char_code + g.start_glyph_id;
  if (glyph > 0xFFFF) return read_error::bad_value;
  return std::optional<uint16_t>(static_cast<uint16_t>(glyph));
}

lookup_result lookup12(const format12& f, uint32_t code) {
  for (sequential_map_group g : f.groups)
    if (g.start_char_code <= code && code <= g.end_char_code) return group_glyph(g, code);
  return std::optional<uint16_t>();
}

template <class A>
lookup_result lookup_array(const A& array, uint32_t first, uint32_t code) {
  // The first test keeps the subtraction from wrapping. With first 32 and 95 items, codes 32 to
  // 126 are mapped, and 127 gives 95, which is past the end.
  if (code < first || code - first >= array.len()) return std::optional<uint16_t>();
  return std::optional<uint16_t>(array.get_item(code - first));
}

}  // namespace

lookup_result cmap_subtable::lookup(uint32_t code) const {
  struct visitor {
    uint32_t code;
    lookup_result operator()(const format0& f) const {
      if (code >= 256) return std::optional<uint16_t>();
      return std::optional<uint16_t>(f.glyph_id_array.get_item(code));
    }
    lookup_result operator()(const format2& f) const { return lookup2(f, code); }
    lookup_result operator()(const format4& f) const { return lookup4(f, code); }
    lookup_result operator()(const format6& f) const {
      return lookup_array(f.glyph_id_array, f.first_code, code);
    }
    lookup_result operator()(const format10& f) const {
      return lookup_array(f.glyph_id_array, f.start_char_code, code);
    }
    lookup_result operator()(const format12& f) const { return lookup12(f, code); }
  };
  // A format added to the variant needs an overload in the visitor for this to compile. The get_if
  // chains in mappings and cmap_index give no such reminder.
  return std::visit(visitor{code}, table);
}

namespace {

// Calls the sink for every (code, glyph) pair of the subtable in its natural
// order, bounded by walk_limit pairs.
class mapping_walker {
 public:
  explicit mapping_walker(const mapping_sink& sink) : sink_(sink) {}
  void add(uint16_t glyph, uint32_t code) {
    // Counts pairs and not distinct codes, so overlapping segments that yield the same code again
    // also use up the limit. Exactly walk_limit pairs still pass.
    if (++visited_ > walk_limit) fail(read_error::limit_exceeded);
    sink_(code, glyph);
  }
  void add_lookup(const lookup_result& r, uint32_t code) {
    if (!r) fail(r.error());
    // A code without a mapping is dropped and does not count towards the limit, while an explicit
    // glyph 0 is passed on.
    if (*r) add(**r, code);
  }

 private:
  const mapping_sink& sink_;
  uint64_t visited_ = 0;
};

}  // namespace

read_result<void> cmap_subtable::mappings(const mapping_sink& sink) const {
  return catch_read([&] {
    mapping_walker out(sink);
    if (const auto* f0 = std::get_if<format0>(&table)) {
      for (uint32_t c = 0; c < 256; ++c) out.add(f0->glyph_id_array.get_item(c), c);
    } else if (const auto* f2 = std::get_if<format2>(&table)) {
      for (uint32_t hi = 0; hi < 256; ++hi) {
        uint16_t key = f2->sub_header_keys.get_item(hi);
        // Key 0 marks a single-byte code, so the byte itself is looked up and not a row of
        // two-byte codes.
        if (key == 0) {
          out.add_lookup(lookup(hi), hi);
          continue;
        }
        size_t sh = key / 8;
        if (sh >= f2->sub_headers.len()) fail(read_error::bad_index);
        sub_header h = f2->sub_headers.get_item(sh);
        // The second byte of a code cannot exceed 255, so a range that runs past it is cut at 256.
        uint32_t end = std::min<uint32_t>(static_cast<uint32_t>(h.first_code) + h.entry_count, 256);
        for (uint32_t lo = h.first_code; lo < end; ++lo) {
          uint32_t code = hi << 8 | lo;
          out.add_lookup(lookup(code), code);
        }
      }
    } else if (const auto* f4 = std::get_if<format4>(&table)) {
      // Built once for the whole walk; the plain lookup would scan the segments again for every
      // code.
      cmap_index index(*this);
      for (size_t i = 0, n = f4->segment_count(); i < n; ++i) {
        uint32_t start = f4->start_codes.get_item(i), end = f4->end_codes.get_item(i);
        // The counters are 32 bits wide so that a segment ending at 0xFFFF ends the loop at
        // 0x10000; a 16-bit code would wrap to 0 and never stop.
        for (uint32_t code = start; code <= end && end >= start; ++code)
          out.add_lookup(index.lookup(code), code);
      }
    } else if (const auto* f6 = std::get_if<format6>(&table)) {
      for (size_t i = 0; i < f6->glyph_id_array.len(); ++i)
        out.add(f6->glyph_id_array.get_item(i), static_cast<uint32_t>(f6->first_code + i));
    } else if (const auto* f10 = std::get_if<format10>(&table)) {
      for (size_t i = 0; i < f10->glyph_id_array.len(); ++i)
        out.add(f10->glyph_id_array.get_item(i), static_cast<uint32_t>(f10->start_char_code + i));
    } else if (const auto* f12 = std::get_if<format12>(&table)) {
      for (sequential_map_group g : f12->groups) {
        // A reversed group holds no codes. Skipping it first also keeps the unsigned difference
        // below from wrapping.
        if (g.end_char_code < g.start_char_code) continue;
        if (g.start_glyph_id > 0xFFFF || g.end_char_code - g.start_char_code >= 0xFFFF)
          fail(read_error::bad_value);
        for (uint32_t k = 0; k <= g.end_char_code - g.start_char_code; ++k)
          out.add(static_cast<uint16_t>(g.start_glyph_id + k), g.start_char_code + k);
      }
    }
  });
}

read_result<reverse_map> cmap_subtable::glyph_to_code_map() const {
  reverse_map map;
  // try_emplace leaves an existing entry alone, which is what makes the first code win when
  // several share a glyph.
  auto r = mappings([&](uint32_t code, uint16_t glyph) { map.try_emplace(glyph, code); });
  if (!r) return r.error();
  return map;
}

uint16_t format4_calculator::seg_count_x2() const { return static_cast<uint16_t>(2 * seg_count); }

// The position of the highest set bit, that is log2 rounded down. For 39 segments it is 5, so
// search_range is 2 * 32 = 64 and range_shift is 78 - 64 = 14.
uint16_t format4_calculator::entry_selector() const {
  uint16_t e = 0;
  while (seg_count >> (e + 1)) ++e;
  return e;
}

uint16_t format4_calculator::search_range() const {
  return static_cast<uint16_t>(2u * (1u << entry_selector()));
}

uint16_t format4_calculator::range_shift() const {
  return static_cast<uint16_t>(2u * seg_count - search_range());
}

// Formats 4 and 12 are turned into pieces; for the others the vectors stay empty and lookup never
// calls find. As an example, ranges 10-20 and then 5-30 give 10-20 from source 0, and 5-9 and
// 21-30 from source 1. The bounds are 64 bits wide so that adding 1 to a last code of 0xFFFFFFFF
// does not wrap.
cmap_index::cmap_index(const cmap_subtable& subtable) : subtable_(subtable) {
  // Each source range is split against the union of those before it, so the
  // pieces are disjoint and each keeps the range that a file-order scan
  // would find first. The union stays merged, so the work is n log n even for
  // hostile overlaps, and there are at most twice as many pieces as ranges.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  if (const auto* f4 = std::get_if<format4>(&subtable_.table)) {
    for (size_t i = 0, n = f4->segment_count(); i < n; ++i)
      ranges.emplace_back(f4->start_codes.get_item(i), f4->end_codes.get_item(i));
  } else if (const auto* f12 = std::get_if<format12>(&subtable_.table)) {
    for (sequential_map_group g : f12->groups) ranges.emplace_back(g.start_char_code, g.end_char_code);
  } else {
    return;
  }
  std::map<uint64_t, uint64_t> covered;  // first -> last, merged
  for (size_t i = 0; i < ranges.size(); ++i) {
    auto [lo, hi] = ranges[i];
    if (hi < lo) continue;
    uint64_t merged_lo = lo, merged_hi = hi, cur = lo;
    auto it = covered.upper_bound(lo);
    if (it != covered.begin()) {
      auto prev = std::prev(it);
      // The range that starts at or before lo matters only when it overlaps or touches lo;
      // stepping back to it lets the loop below merge it.
      if (prev->second + 1 >= lo) it = prev;
    }
    while (it != covered.end() && it->first <= hi + 1) {
      // The stretch between cur and the next covered range is new, so it belongs to this source.
      // What is already covered stays with the earlier source, and cur jumps past it.
      if (it->first > cur) {
        uint64_t gap_end = std::min(it->first - 1, hi);
        if (cur <= gap_end) pieces_.push_back({uint32_t(cur), uint32_t(gap_end), uint32_t(i)});
      }
      cur = std::max(cur, it->second + 1);
      merged_lo = std::min(merged_lo, it->first);
      merged_hi = std::max(merged_hi, it->second);
      it = covered.erase(it);
    }
    if (cur <= hi) pieces_.push_back({uint32_t(cur), uint32_t(hi), uint32_t(i)});
    // The ranges that were swallowed have been erased, so one merged entry replaces them and the
    // map stays free of overlaps.
    covered.emplace(merged_lo, merged_hi);
  }
  // The pieces are disjoint, so sorting by first also orders them by last, which the binary search
  // in find depends on.
  std::sort(pieces_.begin(), pieces_.end(), [](const piece& a, const piece& b) { return a.first < b.first; });
  constexpr uint32_t blocks = 0x110000 >> 8;
  block_start_.resize(blocks + 1);
  size_t p = 0;
  // p only moves forward, so the table is filled in one pass over the pieces. The extra entry at
  // the end gives the last block an upper bound.
  for (uint32_t b = 0; b <= blocks; ++b) {
    while (p < pieces_.size() && pieces_[p].last < (b << 8)) ++p;
    block_start_[b] = static_cast<uint32_t>(p);
  }
}

const cmap_index::piece* cmap_index::find(uint32_t code) const {
  auto first = pieces_.begin(), last = pieces_.end();
  uint32_t b = code >> 8;
  // Codes past the block table, which format 12 can hold as 32-bit values, are searched for in all
  // the pieces.
  if (b + 1 < block_start_.size()) {
    first = pieces_.begin() + block_start_[b];
    // The extra 1 takes in a piece that crosses the block's end. For a lone piece 0x1F0-0x210,
    // blocks 1 and 2 both start at index 0, so without it the search for 0x1F5 would cover
    // nothing.
    last = pieces_.begin() + std::min<size_t>(block_start_[b + 1] + 1, pieces_.size());
  }
  auto it = std::lower_bound(first, last, code, [](const piece& p, uint32_t c) { return p.last < c; });
  // The search finds the first piece that ends at or after the code; if that piece starts later,
  // the code lies in a gap.
  if (it == pieces_.end() || it == last || it->first > code) return nullptr;
  return &*it;
}

lookup_result cmap_index::lookup(uint32_t code) const {
  if (const auto* f4 = std::get_if<format4>(&subtable_.table)) {
    if (code > 0xFFFF) return read_error::bad_value;
    const piece* p = find(code);
    if (!p) return std::optional<uint16_t>();
    // source is the index in the original table, so the distance is still measured from the
    // segment's own start and not from the start of a piece cut out of it.
    auto g = f4->segment_glyph(p->source, code);
    if (!g) return g.error();
    return std::optional<uint16_t>(*g);
  }
  if (const auto* f12 = std::get_if<format12>(&subtable_.table)) {
    const piece* p = find(code);
    if (!p) return std::optional<uint16_t>();
    return group_glyph(f12->groups.get_item(p->source), code);
  }
  return subtable_.lookup(code);
}

}  // namespace zelvar::glyphery::cmap
