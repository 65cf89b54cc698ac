/*
 * Reads embedded bitmap glyphs in stages. read_cblc parses the strikes and their index subtables,
 * and read_cbdt keeps the image table's bytes. find_strike then picks a strike and subtable for a
 * glyph and size, lookup_glyph uses that subtable to cut the glyph's image out of the data, and
 * to_bitmap_glyph copies it into a record of its own with pixels and metrics normalised. The image
 * table's bytes must stay alive until that last step, since the looked-up record only holds a
 * span.
 */
#include "fonts/glyphery/cbdt.h"

namespace zelvar::glyphery::bitmap::cbdt {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

namespace {

sbit_line_metrics parse_line_metrics(read_cursor& c) {
  sbit_line_metrics m;
  m.ascender = c.i8();
  m.descender = c.i8();
  m.width_max = c.u8();
  // The list follows the order of the bytes in the table, so reordering it would put values in the
  // wrong fields. With the three reads above, one record takes 12 bytes.
  for (int8_t* f : {&m.caret_slope_numerator, &m.caret_slope_denominator, &m.caret_offset,
                    &m.min_origin_sb, &m.min_advance_sb, &m.max_before_bl, &m.min_after_bl, &m.pad1,
                    &m.pad2})
    *f = c.i8();
  return m;
}

small_glyph_metrics parse_small(read_cursor& c) {
  small_glyph_metrics m;
  m.height = c.u8();
  m.width = c.u8();
  m.bearing_x = c.i8();
  m.bearing_y = c.i8();
  m.advance = c.u8();
  return m;
}

big_glyph_metrics parse_big(read_cursor& c) {
  big_glyph_metrics m;
  m.height = c.u8();
  m.width = c.u8();
  m.hori_bearing_x = c.i8();
  m.hori_bearing_y = c.i8();
  m.hori_advance = c.u8();
  m.vert_bearing_x = c.i8();
  m.vert_bearing_y = c.i8();
  m.vert_advance = c.u8();
  return m;
}

// Formats refused here never reach lookup_glyph through a parsed table, so its switch on the image
// format must have a case for each one accepted.
bool valid_image_format(uint16_t f) {
  switch (f) {
    case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 17: case 18: case 19: return true;
    default: return false;
  }
}

// The glyph range comes from the record in the strike's array; the subtable itself starts with its
// formats and the image data offset.
index_subtable parse_index_subtable(read_scope table, size_t at, index_subtable_record r) {
  read_cursor c = table.offset(at).cursor();
  index_subtable s;
  s.first_glyph = r.first_glyph;
  s.last_glyph = r.last_glyph;
  s.index_format = c.u16();
  s.image_format = c.u16();
  s.image_data_offset = c.u32();
  if (s.index_format < 1 || s.index_format > 5 || !valid_image_format(s.image_format))
    fail(read_error::bad_value);
  // A range whose last glyph comes before its first holds no offsets list.
  if ((s.index_format == 1 || s.index_format == 3) && r.last_glyph < r.first_glyph)
    fail(read_error::bad_value);
  // One offset per glyph and one more that ends the last image: glyphs 10 to 12 need 4. Only
  // formats 1 and 3 use the count, and their ranges were checked above.
  size_t entries = static_cast<size_t>(r.last_glyph) - r.first_glyph + 2;
  switch (s.index_format) {
    case 1: s.offsets32 = c.array<uint32_t>(entries); break;
    case 2: s.image_size = c.u32(); s.big_metrics = parse_big(c); break;
    case 3: s.offsets16 = c.array<uint16_t>(entries); break;
    case 4: {
      uint32_t n = c.u32();
      // The array has one pair more than the count says, and adding 1 to this value would wrap to
      // 0 where size_t has 32 bits.
      if (n == 0xFFFFFFFFu) fail(read_error::bad_eof);
      s.pairs = c.array<glyph_offset_pair>(static_cast<size_t>(n) + 1);
      break;
    }
    case 5:
      s.image_size = c.u32();
      s.big_metrics = parse_big(c);
      s.glyph_ids = c.array<uint16_t>(c.u32());
      break;
  }
  return s;
}

}  // namespace

read_result<cblc_table> read_cblc(read_scope table) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    cblc_table t;
    t.major_version = c.u16();
    t.minor_version = c.u16();
    c.check_version(t.major_version == 2 || t.major_version == 3);
    uint32_t n = c.u32();
    // A strike record is 48 bytes: four 32-bit fields, two 12-byte line metrics, two glyph indices
    // and four single bytes. Checking before the reserve keeps a huge count from asking for memory
    // the table could not fill; the 64-bit product cannot wrap.
    if (static_cast<uint64_t>(n) * 48 > c.remaining()) fail(read_error::bad_eof);
    t.strikes.reserve(n);
    // The strikes' record arrays never share bytes in a sound table, so all of
    // them together fit in it; strikes pointing at one long array again and
    // again would otherwise parse it once per strike, without bound.
    size_t records_left = table.size() / binary::record<index_subtable_record>::size;
    for (uint32_t i = 0; i < n; ++i) {
      strike s;
      uint32_t array_offset = c.u32();
      // This field and the one after the count are not kept, but must be read to keep the cursor
      // in step.
      c.u32();
      uint32_t count = c.u32();
      c.u32();
      s.info.hori = parse_line_metrics(c);
      s.info.vert = parse_line_metrics(c);
      s.info.start_glyph_index = c.u16();
      s.info.end_glyph_index = c.u16();
      s.info.ppem_x = c.u8();
      s.info.ppem_y = c.u8();
      uint8_t depth = c.u8();
      // Must come before the cast, so that bit_depth holds named values only; to_bitmap_glyph
      // later uses the number as bits per pixel.
      c.check(depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 32);
      s.info.depth = static_cast<bit_depth>(depth);
      s.info.flags = c.i8();
      // A second cursor reads the records elsewhere in the table, while c stays at the next
      // strike.
      read_cursor ac = table.offset(array_offset).cursor();
      auto records = ac.array<index_subtable_record>(count);
      // The budget is shared by all strikes: an 800-byte table allows 100 records in total.
      // Testing before subtracting keeps records_left from wrapping.
      if (count > records_left) fail(read_error::limit_exceeded);
      records_left -= count;
      s.subtables.reserve(count);
      // Record offsets count from the start of the strike's record array, not from the table.
      for (index_subtable_record r : records)
        s.subtables.push_back(parse_index_subtable(table, static_cast<size_t>(array_offset) + r.offset, r));
      t.strikes.push_back(std::move(s));
    }
    return t;
  });
}

read_result<cbdt_table> read_cbdt(read_scope table) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    cbdt_table t;
    t.major_version = c.u16();
    t.minor_version = c.u16();
    // The whole table is kept, header included, because lookup_glyph applies image offsets from
    // the table's first byte.
    t.data = table;
    return t;
  });
}

std::optional<strike_choice> find_strike(const cblc_table& t, uint16_t glyph, uint8_t target_ppem,
                                         uint8_t max_bit_depth) {
  std::optional<strike_choice> best;
  int best_d = 0;
  uint8_t best_depth = 0;
  for (size_t i = 0; i < t.strikes.size(); ++i) {
    const strike& s = t.strikes[i];
    uint8_t depth = static_cast<uint8_t>(s.info.depth);
    if (glyph < s.info.start_glyph_index || glyph > s.info.end_glyph_index || depth > max_bit_depth) continue;
    std::optional<size_t> sub;
    // The first subtable covering the glyph is used. A strike's own range may cover a glyph that
    // none of its subtables does; such a strike is passed over so that another can serve.
    for (size_t k = 0; k < s.subtables.size() && !sub; ++k)
      if (s.subtables[k].first_glyph <= glyph && glyph <= s.subtables[k].last_glyph) sub = k;
    if (!sub) continue;
    // Signed distance from the target by horizontal ppem alone: negative is too small, positive
    // too large.
    int d = static_cast<int>(s.info.ppem_x) - target_ppem;
    bool take = false;
    // For target 20 and strikes 16, 32, 24, the distances are -4, 12 and 4: 16 is taken as the
    // first, 32 replaces it because larger beats smaller, and 24 replaces 32 as the nearer one
    // above. An exact match is not displaced by another size.
    if (!best) take = true;
    else if (d == best_d && depth > best_depth) take = true;
    else if (d == 0) take = true;
    else if (best_d == 0) take = false;
    else if (best_d < 0) take = d > 0 || d > best_d;
    else take = d > 0 && d < best_d;
    if (take) {
      best = strike_choice{i, *sub};
      best_d = d;
      best_depth = depth;
    }
  }
  return best;
}

read_result<std::optional<glyph_bitmap_data>> lookup_glyph(const index_subtable& s, uint16_t glyph,
                                                           const cbdt_table& data) {
  using none = std::optional<glyph_bitmap_data>;
  return catch_read([&]() -> none {
    // Below the subtable's range there is no slot (and no arithmetic to wrap).
    if (glyph < s.first_glyph) return none();
    size_t i = static_cast<size_t>(glyph - s.first_glyph);
    uint64_t start = 0, length = 0;
    switch (s.index_format) {
      case 1: case 3: {
        size_t n = s.index_format == 1 ? s.offsets32.len() : s.offsets16.len();
        // The image's end is the next slot's offset, so both slots must exist; a glyph past the
        // range fails here.
        if (i + 1 >= n) fail(read_error::bad_index);
        uint32_t a = s.index_format == 1 ? s.offsets32[i] : s.offsets16[i];
        uint32_t b = s.index_format == 1 ? s.offsets32[i + 1] : s.offsets16[i + 1];
        // Equal offsets mark a glyph without an image, which is not an error.
        if (a == b) return none();
        if (b < a) fail(read_error::bad_offset);
        start = static_cast<uint64_t>(s.image_data_offset) + a;
        length = b - a;
        break;
      }
      case 2:
        // Images of equal size lie back to back: with first glyph 10 and image size 20, glyph 13
        // starts 60 bytes in. The 64-bit product cannot wrap.
        start = s.image_data_offset + static_cast<uint64_t>(s.image_size) * i;
        length = s.image_size;
        break;
      case 4: {
        bool found = false;
        // The last pair only supplies the end of the image before it, so it is never matched.
        // Pairs must be in ascending glyph order, since a greater id ends the search.
        for (size_t k = 0; k + 1 < s.pairs.len(); ++k) {
          glyph_offset_pair p = s.pairs[k];
          if (p.glyph_id > glyph) return none();
          if (p.glyph_id == glyph) {
            uint16_t next = s.pairs[k + 1].offset;
            if (next < p.offset) fail(read_error::bad_offset);
            start = static_cast<uint64_t>(s.image_data_offset) + p.offset;
            length = next - p.offset;
            found = true;
            break;
          }
        }
        if (!found) return none();
        break;
      }
      case 5: {
        bool found = false;
        // The position in the list, not the glyph number, selects the image: for ids 5, 9, 12 and
        // size 20, glyph 12 starts 40 bytes in. The ids must ascend here too.
        for (size_t k = 0; k < s.glyph_ids.len(); ++k) {
          uint16_t id = s.glyph_ids[k];
          if (id > glyph) return none();
          if (id == glyph) {
            start = s.image_data_offset + static_cast<uint64_t>(s.image_size) * k;
            length = s.image_size;
            found = true;
            break;
          }
        }
        if (!found) return none();
        break;
      }
    }
    // The start is checked first so that the subtraction on the next line cannot wrap. An empty
    // image may begin exactly at the end of the data.
    if (start > data.data.size() || (length > 0 && start == data.data.size())) fail(read_error::bad_offset);
    if (length > data.data.size() - start) fail(read_error::bad_eof);
    // The window limits the reads below to this image, so remaining() means the rest of the image,
    // not of the table.
    read_cursor c = data.data.window(static_cast<size_t>(start), static_cast<size_t>(length)).cursor();
    glyph_bitmap_data g;
    g.format = s.image_format;
    switch (g.format) {
      case 1: case 2: g.small = parse_small(c); g.data = c.bytes(c.remaining()); break;
      // Format 5 images carry no metrics of their own and borrow the subtable's, which only index
      // formats 2 and 5 fill in.
      case 5:
        if (!s.big_metrics) fail(read_error::missing_value);
        g.big = s.big_metrics;
        g.data = c.bytes(c.remaining());
        break;
      case 6: case 7: g.big = parse_big(c); g.data = c.bytes(c.remaining()); break;
      case 8: g.small = parse_small(c); c.u8(); g.data = c.bytes(c.remaining()); break;
      case 9: g.big = parse_big(c); g.data = c.bytes(c.remaining()); break;
      // Formats 17 to 19 state the length of their data after any metrics, so bytes beyond it are
      // left out.
      case 17: g.small = parse_small(c); g.data = c.bytes(c.u32()); break;
      case 18: g.big = parse_big(c); g.data = c.bytes(c.u32()); break;
      case 19:
        if (!s.big_metrics) fail(read_error::missing_value);
        g.big = s.big_metrics;
        g.data = c.bytes(c.u32());
        break;
    }
    return g;
  });
}

read_result<std::vector<uint8_t>> unpack_bit_aligned(std::span<const uint8_t> data, size_t width,
                                                     size_t height, unsigned bits_per_pixel) {
  size_t row_bits = width * bits_per_pixel;
  size_t row_bytes = (row_bits + 7) / 8;
  if (data.size() * 8 < row_bits * height) return read_error::bad_eof;
  std::vector<uint8_t> out(row_bytes * height, 0);
  // Runs on across rows without a reset, as the input has no padding between them. At width 10,
  // depth 1 and height 3, 30 input bits become 6 bytes, and input bit 10 becomes the top bit of
  // byte 2. Padding bits stay 0.
  size_t bit = 0;
  for (size_t y = 0; y < height; ++y) {
    for (size_t b = 0; b < row_bits; ++b, ++bit) {
      if ((data[bit / 8] >> (7 - bit % 8)) & 1) out[y * row_bytes + b / 8] |= static_cast<uint8_t>(0x80 >> (b % 8));
    }
  }
  return out;
}

read_result<void> bgra_to_rgba(std::vector<uint8_t>& pixels) {
  if (pixels.size() % 4) return read_error::bad_eof;
  for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return {};
}

read_result<bitmap_glyph> to_bitmap_glyph(const glyph_bitmap_data& d, const bitmap_info& strike) {
  return catch_read([&] {
    bitmap_glyph g;
    // lookup_glyph does return these two formats, but they stop here; what remains is PNG data
    // from 17 up and raw bitmaps below.
    if (d.format == 8 || d.format == 9) fail(read_error::not_implemented);
    if (d.format >= 17) {
      g.image = encoded_image{image_kind::png, 0, std::vector<uint8_t>(d.data.begin(), d.data.end())};
    } else {
      raw_bitmap r;
      // Needs one of the two metrics to be set, as lookup_glyph does for each raw format.
      r.width = d.small ? d.small->width : d.big->width;
      r.height = d.small ? d.small->height : d.big->height;
      r.depth = strike.depth;
      unsigned bpp = static_cast<unsigned>(strike.depth);
      // These formats pack rows bit after bit; formats 1 and 6 are copied as they are.
      if (d.format == 2 || d.format == 5 || d.format == 7)
        r.rows = unpack_bit_aligned(d.data, r.width, r.height, bpp).take();
      else
        r.rows.assign(d.data.begin(), d.data.end());
      // Runs after any unpacking, when pixels are whole bytes, to give the R, G, B, A order that
      // raw_bitmap promises.
      if (strike.depth == bit_depth::thirty_two) bgra_to_rgba(r.rows).take();
      g.image = std::move(r);
    }
    embedded_metrics m{strike.ppem_x, strike.ppem_y, std::nullopt, std::nullopt};
    if (d.small) {
      // The bearing is to the top edge, and subtracting the height gives the bottom: bearing 10
      // and height 12 make -2. The result can fall to -383, hence 16 bits.
      bitmap_metrics b{d.small->bearing_x, static_cast<int16_t>(d.small->bearing_y - d.small->height),
                       d.small->advance, 0, 0};
      // Small metrics describe one direction only, and the low two flag bits say which: exactly 2
      // means vertical, anything else is taken as horizontal. Big metrics fill both.
      if ((strike.flags & 3) == 2) {
        b.ascender = strike.vert.ascender;
        b.descender = strike.vert.descender;
        m.vert = b;
      } else {
        b.ascender = strike.hori.ascender;
        b.descender = strike.hori.descender;
        m.hori = b;
      }
    } else if (d.big) {
      const auto& k = *d.big;
      m.hori = bitmap_metrics{k.hori_bearing_x, static_cast<int16_t>(k.hori_bearing_y - k.height),
                              k.hori_advance, strike.hori.ascender, strike.hori.descender};
      m.vert = bitmap_metrics{k.vert_bearing_x, static_cast<int16_t>(k.vert_bearing_y - k.height),
                              k.vert_advance, strike.vert.ascender, strike.vert.descender};
    }
    g.metrics = m;
    return g;
  });
}

}  // namespace zelvar::glyphery::bitmap::cbdt
