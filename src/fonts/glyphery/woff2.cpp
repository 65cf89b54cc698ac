/*
 * Turns a WOFF2 file into plain font tables in two steps. read_woff2_font parses the header and
 * directories and decodes the single Brotli stream that holds the tables. new_table_provider then
 * picks one font, has reconstruct_tables rebuild the transformed tables, and takes the others
 * straight from the decoded stream. The parsing helpers report errors through fail, so they must
 * run inside catch_read, which the read_ functions and new_table_provider supply. Table offsets
 * count within the decoded stream, metadata offsets within the file.
 */
#include "fonts/glyphery/woff2.h"

#include <algorithm>

#include "fonts/glyphery/decompress.h"
#include "fonts/glyphery/tables.h"

namespace zelvar::glyphery::woff2 {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;
using binary::read_write_error;
using binary::table_data;
using namespace tables::glyf;

namespace {

constexpr uint32_t signature = tag::make("wOF2");

// The position is the format's tag number, so the order must not change: 0 is cmap, 10 is glyf, 11
// is loca. Number 63 has no slot, as it announces a tag spelled out in the file.
constexpr uint32_t known_tags[63] = {
    tag::make("cmap"), tag::make("head"), tag::make("hhea"), tag::make("hmtx"), tag::make("maxp"),
    tag::make("name"), tag::make("OS/2"), tag::make("post"), tag::make("cvt "), tag::make("fpgm"),
    tag::make("glyf"), tag::make("loca"), tag::make("prep"), tag::make("CFF "), tag::make("VORG"),
    tag::make("EBDT"), tag::make("EBLC"), tag::make("gasp"), tag::make("hdmx"), tag::make("kern"),
    tag::make("LTSH"), tag::make("PCLT"), tag::make("VDMX"), tag::make("vhea"), tag::make("vmtx"),
    tag::make("BASE"), tag::make("GDEF"), tag::make("GPOS"), tag::make("GSUB"), tag::make("EBSC"),
    tag::make("JSTF"), tag::make("MATH"), tag::make("CBDT"), tag::make("CBLC"), tag::make("COLR"),
    tag::make("CPAL"), tag::make("SVG "), tag::make("sbix"), tag::make("acnt"), tag::make("avar"),
    tag::make("bdat"), tag::make("bloc"), tag::make("bsln"), tag::make("cvar"), tag::make("fdsc"),
    tag::make("feat"), tag::make("fmtx"), tag::make("fvar"), tag::make("gvar"), tag::make("hsty"),
    tag::make("just"), tag::make("lcar"), tag::make("mort"), tag::make("morx"), tag::make("opbd"),
    tag::make("prop"), tag::make("trak"), tag::make("Zapf"), tag::make("Silf"), tag::make("Glat"),
    tag::make("Gloc"), tag::make("Feat"), tag::make("Sill")};

constexpr uint32_t tag_glyf = tag::make("glyf"), tag_loca = tag::make("loca"),
                   tag_hmtx = tag::make("hmtx"), tag_head = tag::make("head"),
                   tag_maxp = tag::make("maxp"), tag_hhea = tag::make("hhea");

// The directory stores no offsets: tables lie back to back in the decoded stream. The caller's
// offset is therefore a running sum, moved on by the transformed length where there is one and by
// the original length otherwise. Entries must be parsed in file order, starting from zero.
table_directory_entry parse_entry(read_cursor& c, size_t& offset) {
  table_directory_entry e;
  uint8_t flags = c.u8();
  e.tag = (flags & 0x3F) == 63 ? c.u32() : known_tags[flags & 0x3F];
  e.orig_length = parse_u32_base128(c);
  if (e.tag == tag_glyf || e.tag == tag_loca || flags >= 0x40) e.transform_length = parse_u32_base128(c);
  e.offset = offset;
  offset += e.transform_length ? *e.transform_length : e.orig_length;
  return e;
}

}  // namespace

// Each byte gives seven bits, highest first, and its top bit says that another follows: 0x81 0x00
// is 1 * 128 + 0 = 128. A number that has not ended after five bytes is rejected.
uint32_t parse_u32_base128(read_cursor& c) {
  uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    uint8_t b = c.u8();
    // A first byte of 0x80 would only add leading zeros, and each value may have just one
    // encoding.
    if (i == 0 && b == 0x80) fail(read_error::bad_value);
    // The shift below would push any of these top seven bits out of the 32-bit value.
    if (v & 0xFE000000u) fail(read_error::bad_value);
    v = v << 7 | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  fail(read_error::bad_value);
}

// Values up to 252 take one byte. 253 announces a full 16-bit word, 255 a byte counted from 253,
// and 254 a byte counted from 506: 255 then 10 is 263, 254 then 10 is 516.
uint16_t parse_u16_255(read_cursor& c) {
  uint8_t b = c.u8();
  if (b == 253) return c.u16();
  if (b == 254) return static_cast<uint16_t>(c.u8() + 506);
  if (b == 255) return static_cast<uint16_t>(c.u8() + 253);
  return b;
}

// Same parser for callers outside a catch_read, with failure returned as a result.
read_result<uint32_t> read_u32_base128(read_cursor& c) {
  return catch_read([&] { return parse_u32_base128(c); });
}
read_result<uint16_t> read_u16_255(read_cursor& c) {
  return catch_read([&] { return parse_u16_255(c); });
}

read_result<woff2_font> read_woff2_font(read_scope file) {
  return catch_read([&] {
    read_cursor c = file.cursor();
    if (c.remaining() < 4) fail(read_error::bad_eof);
    woff2_font f;
    f.scope = file;
    c.check_version(c.u32() == signature);
    woff2_header& h = f.header;
    h.flavor = c.u32();
    h.length = c.u32();
    h.num_tables = c.u16();
    c.check(c.u16() == 0);
    h.total_sfnt_size = c.u32();
    h.total_compressed_size = c.u32();
    h.major_version = c.u16();
    h.minor_version = c.u16();
    h.meta_offset = c.u32();
    h.meta_length = c.u32();
    h.meta_orig_length = c.u32();
    h.priv_offset = c.u32();
    h.priv_length = c.u32();
    size_t offset = 0;
    // An entry takes at least two bytes, one for flags and one for a length, so a large table
    // count in a short file cannot cause a large reservation.
    f.table_directory.reserve(std::min<size_t>(h.num_tables, c.remaining() / 2));
    for (uint16_t i = 0; i < h.num_tables; ++i) f.table_directory.push_back(parse_entry(c, offset));
    // Only a collection has this second directory. Each of its fonts lists indices into the shared
    // table directory, so several fonts can use the same table.
    if (h.flavor == sfnt::collection_tag) {
      collection_directory d;
      d.version = c.u32();
      uint16_t fonts = parse_u16_255(c);
      for (uint16_t i = 0; i < fonts; ++i) {
        font_entry e;
        uint16_t n = parse_u16_255(c);
        e.flavor = c.u32();
        // An index takes at least one byte, which bounds the reservation by the input left.
        e.table_indices.reserve(std::min<size_t>(n, c.remaining()));
        // Indices are stored unchecked. Code that uses them must compare them with the directory
        // size, as find_table_entry and new_table_provider do.
        for (uint16_t k = 0; k < n; ++k) e.table_indices.push_back(parse_u16_255(c));
        d.entries.push_back(std::move(e));
      }
      f.collection = std::move(d);
    }
    // The compressed stream starts right after the directories, so the cursor must have consumed
    // them all by now.
    read_scope compressed = c.rest().window(0, h.total_compressed_size);
    // A valid file decodes to exactly the tables its directory lays out.
    size_t limit = std::min(offset, decompressed_cap);
    auto data = decompress::decode_brotli(compressed.data(), limit);
    if (!data) fail(data.error());
    // Shared ownership lets providers keep the decoded bytes alive after the font is gone.
    f.data = std::make_shared<const std::vector<uint8_t>>(std::move(*data));
    return f;
  });
}

// In a collection only the tables listed by the chosen font are searched, and indices past the
// directory are skipped. The first match wins; an index past the fonts finds nothing.
std::optional<table_directory_entry> find_table_entry(const woff2_font& f, uint32_t tag, size_t index) {
  if (f.collection) {
    if (index >= f.collection->entries.size()) return std::nullopt;
    for (uint16_t i : f.collection->entries[index].table_indices)
      if (i < f.table_directory.size() && f.table_directory[i].tag == tag) return f.table_directory[i];
    return std::nullopt;
  }
  for (const auto& e : f.table_directory)
    if (e.tag == tag) return e;
  return std::nullopt;
}

// The length must be the stored one, chosen as in parse_entry, since a transformed table occupies
// its transformed length in the stream.
read_result<read_scope> entry_table_data(const table_directory_entry& e, const read_scope& data) {
  return data.offset_length(e.offset, e.transform_length ? *e.transform_length : e.orig_length);
}

read_result<std::optional<std::vector<uint8_t>>> extended_metadata(const woff2_font& f) {
  using none = std::optional<std::vector<uint8_t>>;
  // Here none names the optional type itself, so none() is empty and none(value) further down
  // holds the metadata.
  if (f.header.meta_offset == 0 || f.header.meta_length == 0) return none();
  // Metadata is a Brotli stream of its own in the file, hence the lookup in f.scope and not in the
  // decoded tables.
  auto stored = f.scope.offset_length(f.header.meta_offset, f.header.meta_length);
  if (!stored) return stored.error();
  auto out = decompress::decode_brotli(stored->data(), std::min<size_t>(f.header.meta_orig_length, decompressed_cap));
  if (!out) return out.error();
  return none(std::move(*out));
}

read_result<std::optional<table_data>> woff2_table_provider::table_bytes(tag::tag t) const {
  auto it = tables.find(t);
  if (it == tables.end()) return std::optional<table_data>();
  return std::optional<table_data>(it->second);
}

namespace {

// One point of the transformed glyph stream: the data bytes that follow the
// flag hold dx and dy as the WOFF2 triplet encoding lays them out.
void read_triplet(uint8_t flag, read_cursor& glyph_stream, int& dx, int& dy) {
  // A set low bit means positive. Where both deltas are present, bit 0 signs dx and bit 1 signs
  // dy, which is why dy passes flag >> 1.
  auto with_sign = [](int f, int v) { return (f & 1) ? v : -v; };
  // The top bit tells on-curve from off-curve points and is handled by the caller; the low seven
  // select the layout.
  flag &= 0x7F;
  if (flag < 10) {
    dx = 0;
    // Bits 1 to 3 supply the multiples of 256: flag 5 with byte 7 gives 512 + 7, and the odd flag
    // makes it +519.
    dy = with_sign(flag, ((flag & 14) << 7) + glyph_stream.u8());
  } else if (flag < 20) {
    dx = with_sign(flag, (((flag - 10) & 14) << 7) + glyph_stream.u8());
    dy = 0;
  } else if (flag < 84) {
    // One byte carries four low bits for each delta, the flag the higher ones. Flag 44 with byte
    // 0x25 has b0 = 24, so dx is -(1 + 16 + 2) = -19 and dy is -(1 + 32 + 5) = -38.
    int b0 = flag - 20, b1 = glyph_stream.u8();
    dx = with_sign(flag, 1 + (b0 & 0x30) + (b1 >> 4));
    dy = with_sign(flag >> 1, 1 + ((b0 & 0x0C) << 2) + (b1 & 0x0F));
  } else if (flag < 120) {
    // The 36 flags split into three steps of 256 for dx, three for dy and four sign pairs. Flag
    // 101 has b0 = 17, so with bytes 10 and 3 dx is 1 + 256 + 10 = 267 and dy is -(1 + 256 + 3) =
    // -260.
    int b0 = flag - 84, b1 = glyph_stream.u8(), b2 = glyph_stream.u8();
    dx = with_sign(flag, 1 + ((b0 / 12) << 8) + b1);
    dy = with_sign(flag >> 1, 1 + (((b0 % 12) >> 2) << 8) + b2);
  } else if (flag < 124) {
    // Three bytes hold two 12-bit magnitudes, with the middle byte split between them.
    int b1 = glyph_stream.u8(), b2 = glyph_stream.u8(), b3 = glyph_stream.u8();
    dx = with_sign(flag, (b1 << 4) + (b2 >> 4));
    dy = with_sign(flag >> 1, ((b2 & 0x0F) << 8) + b3);
  } else {
    int b1 = glyph_stream.u8(), b2 = glyph_stream.u8(), b3 = glyph_stream.u8(), b4 = glyph_stream.u8();
    dx = with_sign(flag, (b1 << 8) + b2);
    dy = with_sign(flag >> 1, (b3 << 8) + b4);
  }
}

bounding_box read_box(read_cursor& boxes) {
  bounding_box b;
  b.x_min = boxes.i16();
  b.y_min = boxes.i16();
  b.x_max = boxes.i16();
  b.y_max = boxes.i16();
  return b;
}

// Glyph data is spread over seven streams, each holding one kind of value for all glyphs in ID
// order. A glyph must take exactly its own share from each stream, or every later glyph is read
// from the wrong place.
glyf_table parse_woff2_glyf(read_scope transformed) {
  read_cursor c = transformed.cursor();
  c.u32();
  uint16_t num_glyphs = c.u16();
  // The index format given here is passed over; reconstruct_tables works from the one in head.
  c.u16();
  uint32_t sizes[7];
  for (uint32_t& s : sizes) s = c.u32();
  read_cursor streams[7];
  // The streams follow one another in the order of their sizes. Each gets its own cursor so that
  // they can advance independently.
  for (int i = 0; i < 7; ++i) {
    streams[i] = c.rest().window(0, sizes[i]).cursor();
    c.skip(sizes[i]);
  }
  read_cursor& n_contours = streams[0];
  read_cursor& n_points = streams[1];
  read_cursor& flags = streams[2];
  read_cursor& glyphs = streams[3];
  read_cursor& composites = streams[4];
  read_cursor& instructions = streams[6];
  // One bit per glyph, rounded up to whole 32-bit words: 33 glyphs need 8 bytes. The explicit
  // boxes start after this padding.
  size_t bitmap_length = 4 * ((static_cast<size_t>(num_glyphs) + 31) / 32);
  read_scope bbox_area = streams[5].scope();
  if (bbox_area.size() < bitmap_length) fail(read_error::bad_eof);
  read_scope bitmap = bbox_area.window(0, bitmap_length);
  read_cursor boxes = bbox_area.offset(bitmap_length).cursor();
  auto bbox_bit = [&](uint16_t g) {
    size_t byte = g / 8u;
    if (byte >= bitmap.size()) fail(read_error::bad_index);
    // The first glyph of a byte is its highest bit: glyph 10 is in byte 1 under mask 0x20.
    return (bitmap.data()[byte] >> (7 - g % 8)) & 1;
  };

  glyf_table t;
  t.records.reserve(num_glyphs);
  for (uint32_t id = 0; id < num_glyphs; ++id) {
    int16_t contours = n_contours.i16();
    if (contours == 0) {
      // The empty record keeps later records at the index equal to their glyph ID.
      t.records.push_back({empty_record{}});
      continue;
    }
    glyph g;
    g.number_of_contours = contours;
    if (contours == -1) {
      bool have_instructions = false;
      // Components must be parsed first, because their flags tell whether instructions follow. The
      // instruction length then comes from the glyph stream and the bytes from the instruction
      // stream.
      composite_data d = parse_components(composites, have_instructions);
      if (have_instructions) d.instructions = instructions.bytes(parse_u16_255(glyphs));
      // A composite has no points of its own here to compute a box from, so an explicit one is
      // required.
      if (!bbox_bit(static_cast<uint16_t>(id))) fail(read_error::bad_index);
      g.box = read_box(boxes);
      g.data = std::move(d);
    } else if (contours < 0) {
      fail(read_error::bad_value);
    } else {
      simple_glyph s;
      s.end_pts_of_contours.reserve(std::min<size_t>(contours, n_points.remaining()));
      // End points are 16-bit: a glyph whose contours add up past that
      // cannot be written back as glyf data, and a wrapped total would make
      // end points that name points the glyph does not have.
      uint32_t total = 0;
      for (int k = 0; k < contours; ++k) {
        total += parse_u16_255(n_points);
        if (total > 0xFFFF) fail(read_error::bad_value);
        // End points are inclusive indices: contours of 4 and 3 points give 3 and 6.
        s.end_pts_of_contours.push_back(static_cast<uint16_t>(total - 1));
      }
      auto flag_bytes = flags.bytes(total);
      s.coordinates.reserve(total);
      s.flags.reserve(total);
      int16_t x = 0, y = 0;
      for (uint8_t f : flag_bytes) {
        int dx = 0, dy = 0;
        read_triplet(f, glyphs, dx, dy);
        // Points are stored as differences from the previous one, starting at the origin. Sums
        // wrap at 16 bits: 30000 plus 10000 becomes -25536.
        x = static_cast<int16_t>(static_cast<uint16_t>(x) + static_cast<uint16_t>(dx));
        y = static_cast<int16_t>(static_cast<uint16_t>(y) + static_cast<uint16_t>(dy));
        s.coordinates.push_back({x, y});
        s.flags.push_back((f & 0x80) ? 0 : simple_flag::on_curve_point);
      }
      // The instruction length sits after the glyph's last triplet in the same stream, so it can
      // only be read once the loop is done.
      s.instructions = instructions.bytes(parse_u16_255(glyphs));
      // The box stream has entries only for glyphs whose bit is set; reading one for another glyph
      // would shift all later boxes.
      g.box = bbox_bit(static_cast<uint16_t>(id)) ? read_box(boxes) : bounding_box_from_points(s.coordinates);
      g.data = std::move(s);
    }
    t.records.push_back({std::move(g)});
  }
  return t;
}

int16_t record_x_min(const glyf_record& r) {
  if (const auto* g = std::get_if<glyph>(&r.r)) return g->box.x_min;
  return 0;
}

// The stream holds advances, then bearings of glyphs with their own advance, then bearings of the
// rest. Flag bit 0 says the second part was left out, bit 1 the third; what is missing is taken
// from each glyph's x_min, so glyf must be decoded first.
tables::hmtx_table parse_woff2_hmtx(read_scope transformed, const glyf_table& glyf, uint16_t num_glyphs,
                                    uint16_t num_h_metrics) {
  read_cursor c = transformed.cursor();
  uint8_t flags = c.u8();
  auto advances = c.array<uint16_t>(num_h_metrics);
  std::vector<int16_t> lsbs;
  if (!(flags & 1)) {
    lsbs = c.array<int16_t>(num_h_metrics).to_vector();
  } else {
    for (const auto& r : glyf.records) lsbs.push_back(record_x_min(r));
  }
  // Keeps the subtraction below from going negative and asking for a huge array.
  if (num_glyphs < num_h_metrics) fail(read_error::bad_index);
  std::vector<int16_t> left;
  if (!(flags & 2)) {
    left = c.array<int16_t>(num_glyphs - num_h_metrics).to_vector();
  } else {
    for (size_t i = num_h_metrics; i < glyf.records.size(); ++i) left.push_back(record_x_min(glyf.records[i]));
  }
  std::vector<tables::long_hor_metric> metrics;
  // Bearings derived from glyphs cover the whole font, so the loop stops at the number of
  // advances.
  for (size_t k = 0; k < advances.len() && k < lsbs.size(); ++k)
    metrics.push_back({advances.get_item(k), lsbs[k]});
  tables::hmtx_table h;
  h.h_metrics = std::move(metrics);
  h.left_side_bearings = std::move(left);
  return h;
}

read_scope entry_bytes(const woff2_font& f, uint32_t tag, size_t index) {
  auto e = find_table_entry(f, tag, index);
  if (!e) fail(read_error::missing_value);
  return entry_table_data(*e, f.table_data_scope()).take();
}

// What write_glyf will write for the records: one allocation for the table.
size_t written_size(const glyf_table& t) {
  size_t n = 0;
  for (const auto& r : t.records) {
    const auto* g = std::get_if<glyph>(&r.r);
    if (!g) continue;
    // Ten bytes hold the contour count and box, two the instruction length. A point counts as
    // five, a flag and two 16-bit coordinates, and a component as 16, its size with full arguments
    // and a 2x2 matrix. A triangle without instructions comes to 13 + 2 + 15 = 30.
    n += 10 + 2 + 1;
    if (const auto* s = std::get_if<simple_glyph>(&g->data))
      n += 2 * s->end_pts_of_contours.size() + s->instructions.size() + 5 * s->coordinates.size();
    else
      n += 16 * std::get<composite_data>(g->data).glyphs.size() + std::get<composite_data>(g->data).instructions.size();
  }
  return n;
}

// Rebuilds glyf, loca, head and (when transformed) hmtx into the provider.
std::optional<binary::write_error> reconstruct_tables(const woff2_font& f, size_t index,
                                                      std::map<uint32_t, table_data>& tables) {
  auto hmtx_entry = find_table_entry(f, tag_hmtx, index);
  bool hmtx_transformed = hmtx_entry && hmtx_entry->transform_length;
  auto glyf_entry = find_table_entry(f, tag_glyf, index);
  if (!glyf_entry) {
    // Bearings left out of a transformed hmtx come from glyph boxes, so it cannot be rebuilt
    // without glyf.
    if (hmtx_transformed) fail(read_error::missing_value);
    return std::nullopt;
  }
  read_scope glyf_bytes = entry_table_data(*glyf_entry, f.table_data_scope()).take();
  read_cursor hc = entry_bytes(f, tag_head, index).cursor();
  tables::head_table head = tables::parse_head(hc);
  read_cursor mc = entry_bytes(f, tag_maxp, index).cursor();
  tables::maxp_table maxp = tables::parse_maxp(mc);
  read_cursor hhc = entry_bytes(f, tag_hhea, index).cursor();
  tables::hhea_table hhea = tables::parse_hhea(hhc);
  // Called only to fail when loca is absent or out of bounds; its content is made anew from the
  // offsets write_glyf returns.
  entry_bytes(f, tag_loca, index);
  glyf_table glyf = parse_woff2_glyf(glyf_bytes);
  if (hmtx_transformed) {
    read_scope hb = entry_table_data(*hmtx_entry, f.table_data_scope()).take();
    tables::hmtx_table h = parse_woff2_hmtx(hb, glyf, maxp.num_glyphs, hhea.num_h_metrics);
    binary::write_buffer out;
    for (size_t i = 0; i < h.h_metrics.len(); ++i) {
      out.u16(h.h_metrics.get_item(i).advance_width);
      out.i16(h.h_metrics.get_item(i).lsb);
    }
    for (size_t i = 0; i < h.left_side_bearings.len(); ++i) out.i16(h.left_side_bearings.get_item(i));
    tables[tag_hmtx] = table_data::owned(std::move(out).take());
  }
  binary::write_buffer glyf_out;
  glyf_out.reserve(written_size(glyf));
  auto offsets = write_glyf(glyf_out, glyf, head.loca_format);
  if (!offsets) return offsets.error();
  tables[tag_glyf] = table_data::owned(std::move(glyf_out).take());
  // Short loca entries are 16-bit and store half the offset, so they reach 0xFFFF * 2 = 0x1FFFE. A
  // last offset of 0x20000 or more needs the long format.
  if (!offsets->empty() && offsets->back() >= 0x20000)
    head.loca_format = tables::index_to_loc_format::long_offsets;
  // Written only after the format is settled, because head must name the format that loca uses
  // below.
  binary::write_buffer head_out;
  tables::write_head(head_out, head);
  tables[tag_head] = table_data::owned(std::move(head_out).take());
  binary::write_buffer loca_out;
  auto loca = write_loca(loca_out, *offsets, head.loca_format);
  if (!loca) return loca.error();
  tables[tag_loca] = table_data::owned(std::move(loca_out).take());
  return std::nullopt;
}

}  // namespace

read_result<glyf_table> read_woff2_glyf(read_scope transformed) {
  return catch_read([&] { return parse_woff2_glyf(transformed); });
}

binary::read_write_result<woff2_table_provider> new_table_provider(const woff2_font& f, size_t index) {
  if (f.collection && index >= f.collection->entries.size()) return read_write_error(read_error::bad_index);
  woff2_table_provider p;
  std::optional<binary::write_error> written;
  auto r = catch_read([&] {
    // Runs before the copying, so that copy finds the rebuilt tables in place and leaves their
    // transformed bytes alone.
    written = reconstruct_tables(f, index, p.tables);
    if (written) return;
    auto copy = [&](const table_directory_entry& e) {
      // Also makes the first of several entries with one tag win, as in find_table_entry.
      if (p.tables.count(e.tag)) return;
      read_scope bytes = entry_table_data(e, f.table_data_scope()).take();
      p.tables[e.tag] = table_data{bytes.data(), f.data};  // shares the decoded stream, no copy
    };
    if (f.collection) {
      for (uint16_t i : f.collection->entries[index].table_indices)
        if (i < f.table_directory.size()) copy(f.table_directory[i]);
    } else {
      for (const auto& e : f.table_directory) copy(e);
    }
  });
  // Read failures arrive through catch_read and write failures through written, so both need
  // checking before the provider is returned.
  if (!r) return read_write_error(r.error());
  if (written) return read_write_error(*written);
  return p;
}

}  // namespace zelvar::glyphery::woff2
