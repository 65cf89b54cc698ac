#include "fonts/glyphery/sbix.h"

#include "fonts/glyphery/decompress.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery::bitmap::sbix {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

bool strike::holds(uint16_t glyph) const {
  return static_cast<size_t>(glyph) + 1 < offsets.len() && offsets[glyph + 1u] > offsets[glyph];
}

read_result<std::vector<strike>> read_sbix(read_scope table, uint16_t num_glyphs) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    c.check(c.u16() == 1);
    c.u16();
    auto strike_offsets = c.array<uint32_t>(c.u32());
    std::vector<strike> out;
    out.reserve(strike_offsets.len());
    for (uint32_t o : strike_offsets) {
      strike s;
      s.scope = table.offset(o);
      read_cursor sc = s.scope.cursor();
      s.ppem = sc.u16();
      s.ppi = sc.u16();
      s.offsets = sc.array<uint32_t>(static_cast<size_t>(num_glyphs) + 1);
      out.push_back(s);
    }
    return out;
  });
}

const strike* find_strike(const std::vector<strike>& strikes, uint16_t glyph, uint16_t target_ppem) {
  const strike* chosen = nullptr;
  for (const strike& s : strikes) {
    if (!s.holds(glyph)) continue;
    if (!chosen) {
      chosen = &s;
      continue;
    }
    int e = static_cast<int>(chosen->ppem) - target_ppem;
    if (s.ppem == 0 || (e != 0 && (e < 0 || e > static_cast<int>(s.ppem)))) chosen = &s;
  }
  return chosen;
}

read_result<std::optional<glyph_data>> glyph(const strike& s, uint16_t glyph) {
  using none = std::optional<glyph_data>;
  return catch_read([&]() -> none {
    if (static_cast<size_t>(glyph) + 1 >= s.offsets.len()) return none();
    uint32_t a = s.offsets[glyph], b = s.offsets[glyph + 1u];
    if (a == b) return none();
    if (b < a) fail(read_error::bad_offset);
    read_cursor c = s.scope.window(a, b - a).cursor();
    glyph_data g;
    g.origin_offset_x = c.i16();
    g.origin_offset_y = c.i16();
    g.graphic_type = c.tag();
    g.data = c.bytes(c.remaining());
    return g;
  });
}

bitmap_glyph to_bitmap_glyph(const glyph_data& g, const strike&) {
  image_kind kind = image_kind::unknown;
  if (g.graphic_type == tag::make("jpg ")) kind = image_kind::jpeg;
  if (g.graphic_type == tag::make("png ")) kind = image_kind::png;
  if (g.graphic_type == tag::make("tiff")) kind = image_kind::tiff;
  bitmap_glyph out;
  out.image = encoded_image{kind, g.graphic_type, std::vector<uint8_t>(g.data.begin(), g.data.end())};
  out.metrics = origin_offset{g.origin_offset_x, g.origin_offset_y};
  return out;
}

}  // namespace zelvar::glyphery::bitmap::sbix

namespace zelvar::glyphery::svg {

using binary::catch_read;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

read_result<svg_table> read_svg(read_scope table) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    c.check(c.u16() == 0);
    svg_table t;
    t.table = table;
    t.list_offset = c.u32();
    read_cursor lc = table.offset(t.list_offset).cursor();
    t.records = lc.array<document_record>(lc.u16());
    return t;
  });
}

read_result<std::optional<document>> find_document(const svg_table& t, uint16_t glyph) {
  for (document_record r : t.records) {
    if (r.start_glyph_id <= glyph && glyph <= r.end_glyph_id) {
      auto bytes = t.table.offset_length(t.list_offset + static_cast<size_t>(r.offset), r.length);
      if (!bytes) return bytes.error();
      return std::optional<document>(document{bytes->data(), r.start_glyph_id, r.end_glyph_id});
    }
  }
  return std::optional<document>();
}

read_result<std::vector<uint8_t>> document_bytes(const document& d) {
  if (d.bytes.size() >= 3 && d.bytes[0] == 0x1F && d.bytes[1] == 0x8B && d.bytes[2] == 0x08)
    return decompress::inflate_gzip(d.bytes, document_cap);
  return std::vector<uint8_t>(d.bytes.begin(), d.bytes.end());
}

}  // namespace zelvar::glyphery::svg
