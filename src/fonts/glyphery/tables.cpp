#include "fonts/glyphery/tables.h"

#include "base/utf8.h"
#include "fonts/glyphery/macroman.h"

namespace zelvar::glyphery::tables {

using binary::catch_read;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

head_table parse_head(read_cursor& c) {
  head_table h;
  h.major_version = c.u16();
  h.minor_version = c.u16();
  h.font_revision = c.fixed();
  h.check_sum_adjustment = c.u32();
  h.magic_number = c.u32();
  c.check(h.magic_number == 0x5F0F3CF5);
  h.flags = c.u16();
  h.units_per_em = c.u16();
  h.created = c.i64();
  h.modified = c.i64();
  h.x_min = c.i16();
  h.y_min = c.i16();
  h.x_max = c.i16();
  h.y_max = c.i16();
  h.mac_style = c.u16();
  h.lowest_rec_ppem = c.u16();
  h.font_direction_hint = c.i16();
  int16_t loca = c.i16();
  c.check(loca == 0 || loca == 1);
  h.loca_format = loca == 0 ? index_to_loc_format::short_offsets : index_to_loc_format::long_offsets;
  h.glyph_data_format = c.i16();
  c.check(h.units_per_em != 0);
  return h;
}

hhea_table parse_hhea(read_cursor& c) {
  hhea_table h;
  uint16_t major = c.u16();
  c.u16();
  c.check(major == 1);
  h.ascender = c.i16();
  h.descender = c.i16();
  h.line_gap = c.i16();
  h.advance_width_max = c.u16();
  h.min_left_side_bearing = c.i16();
  h.min_right_side_bearing = c.i16();
  h.x_max_extent = c.i16();
  h.caret_slope_rise = c.i16();
  h.caret_slope_run = c.i16();
  h.caret_offset = c.i16();
  c.skip(8);
  c.check(c.i16() == 0);
  h.num_h_metrics = c.u16();
  return h;
}

maxp_table parse_maxp(read_cursor& c) {
  maxp_table m;
  uint32_t version = c.u32();
  m.num_glyphs = c.u16();
  if (version == 0x00010000) {
    maxp_version1 v;
    for (uint16_t* f : {&v.max_points, &v.max_contours, &v.max_composite_points,
                        &v.max_composite_contours, &v.max_zones, &v.max_twilight_points,
                        &v.max_storage, &v.max_function_defs, &v.max_instruction_defs,
                        &v.max_stack_elements, &v.max_size_of_instructions,
                        &v.max_component_elements, &v.max_component_depth})
      *f = c.u16();
    m.version1_sub_table = v;
  }
  return m;
}

name_table parse_name(read_cursor& c) {
  read_scope table = c.rest();
  name_table n;
  uint16_t format = c.u16();
  c.check(format < 2);
  uint16_t count = c.u16();
  uint16_t string_offset = c.u16();
  n.string_storage = table.offset(string_offset);
  n.name_records = c.array<name_record>(count);
  if (format == 1) n.lang_tag_records = c.array<lang_tag_record>(c.u16());
  return n;
}

read_result<head_table> read_head(read_cursor& c) { return catch_read([&] { return parse_head(c); }); }
read_result<hhea_table> read_hhea(read_cursor& c) { return catch_read([&] { return parse_hhea(c); }); }
read_result<maxp_table> read_maxp(read_cursor& c) { return catch_read([&] { return parse_maxp(c); }); }
read_result<name_table> read_name(read_cursor& c) { return catch_read([&] { return parse_name(c); }); }

read_result<hmtx_table> read_hmtx(read_cursor& c, uint16_t num_glyphs, uint16_t num_h_metrics) {
  return catch_read([&] {
    hmtx_table h;
    h.h_metrics = c.array<long_hor_metric>(num_h_metrics);
    size_t rest = num_h_metrics < num_glyphs ? num_glyphs - num_h_metrics : 0;
    h.left_side_bearings = c.array<int16_t>(rest);
    return h;
  });
}

read_result<uint16_t> hmtx_table::horizontal_advance(uint16_t glyph, uint16_t num_h_metrics) const {
  size_t i = glyph;
  if (i >= num_h_metrics) {
    if (num_h_metrics == 0) return read_error::bad_index;
    i = num_h_metrics - 1;
  }
  if (i >= h_metrics.len()) return read_error::bad_index;
  return h_metrics.get_item(i).advance_width;
}

read_result<os2_table> read_os2(read_scope table, size_t table_length) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    os2_table o;
    o.version = c.u16();
    o.x_avg_char_width = c.i16();
    o.us_weight_class = c.u16();
    o.us_width_class = c.u16();
    o.fs_type = c.u16();
    for (int16_t* f : {&o.y_subscript_x_size, &o.y_subscript_y_size, &o.y_subscript_x_offset,
                       &o.y_subscript_y_offset, &o.y_superscript_x_size, &o.y_superscript_y_size,
                       &o.y_superscript_x_offset, &o.y_superscript_y_offset, &o.y_strikeout_size,
                       &o.y_strikeout_position, &o.s_family_class})
      *f = c.i16();
    auto panose = c.bytes(10);
    std::copy(panose.begin(), panose.end(), o.panose);
    o.ul_unicode_range1 = c.u32();
    o.ul_unicode_range2 = c.u32();
    o.ul_unicode_range3 = c.u32();
    o.ul_unicode_range4 = c.u32();
    o.ach_vend_id = c.tag();
    o.fs_selection = c.u16();
    o.us_first_char_index = c.u16();
    o.us_last_char_index = c.u16();
    if (table_length > 77) {
      os2_table::version0_tail t;
      t.s_typo_ascender = c.i16();
      t.s_typo_descender = c.i16();
      t.s_typo_line_gap = c.i16();
      t.us_win_ascent = c.u16();
      t.us_win_descent = c.u16();
      o.tail = t;
    }
    if (o.version >= 1) o.v1 = os2_table::version1_fields{c.u32(), c.u32()};
    if (o.version >= 2) {
      os2_table::version2_fields v;
      v.sx_height = c.i16();
      v.s_cap_height = c.i16();
      v.us_default_char = c.u16();
      v.us_break_char = c.u16();
      v.us_max_context = c.u16();
      o.v2 = v;
    }
    if (o.version >= 5) o.v5 = os2_table::version5_fields{c.u16(), c.u16()};
    return o;
  });
}

namespace {

enum class text_encoding { utf16be, macintosh };

struct score {
  int value;
  text_encoding encoding;
};

std::optional<score> score_of(const name_record& r) {
  switch (r.platform_id) {
    case 0: {
      if (r.language_id != 0) return std::nullopt;
      static constexpr int scores[] = {300, 400, 500, 600, 800, 0, 900};
      if (r.encoding_id > 6 || scores[r.encoding_id] == 0) return std::nullopt;
      return score{scores[r.encoding_id], text_encoding::utf16be};
    }
    case 1:
      if (r.encoding_id != 0) return std::nullopt;
      return score{r.language_id == 0 ? 150 : 100, text_encoding::macintosh};
    case 3:
      if (r.encoding_id == 0) return score{200, text_encoding::utf16be};
      if (r.encoding_id == 1) return score{r.language_id == 0x0409 ? 750 : 700, text_encoding::utf16be};
      if (r.encoding_id == 10) return score{1000, text_encoding::utf16be};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// UTF-16BE without replacement: an odd length or an unpaired surrogate is no text.
std::optional<std::string> decode_utf16be(std::span<const uint8_t> b) {
  if (b.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < b.size(); i += 2) {
    char32_t u = binary::be16(&b[i]);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= b.size()) return std::nullopt;
      char32_t low = binary::be16(&b[i + 2]);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    }
    utf8::append_encoded(out, u);
  }
  return out;
}

}  // namespace

read_result<std::optional<std::string>> string_for_id(read_scope name_bytes, uint16_t name_id) {
  return catch_read([&]() -> std::optional<std::string> {
    read_cursor c = name_bytes.cursor();
    name_table t = parse_name(c);
    std::optional<std::string> best;
    int best_score = -1;
    for (name_record r : t.name_records) {
      if (r.name_id != name_id) continue;
      read_scope text = t.string_storage.window(r.offset, r.length);
      auto s = score_of(r);
      if (!s || s->value <= best_score) continue;
      auto decoded = s->encoding == text_encoding::utf16be ? decode_utf16be(text.data())
                                                           : macroman::decode_macintosh(text.data());
      // A text holding NUL could not cross as a C string: the next best is used.
      if (!decoded || decoded->find('\0') != std::string::npos) continue;
      best = std::move(decoded);
      best_score = s->value;
    }
    return best;
  });
}

read_result<uint16_t> advance_width(uint16_t num_glyphs, uint16_t num_h_metrics, read_scope hmtx,
                                    uint16_t glyph) {
  // Asked once per glyph by the bridge: checked arithmetic, no unwinding.
  size_t long_bytes = 4u * num_h_metrics;
  size_t bearing_bytes = num_glyphs > num_h_metrics ? 2u * (num_glyphs - num_h_metrics) : 0;
  if (hmtx.size() < long_bytes || hmtx.size() - long_bytes < bearing_bytes) return read_error::bad_eof;
  if (glyph >= num_glyphs) return uint16_t{0};
  if (num_h_metrics == 0) return read_error::bad_index;
  size_t i = glyph < num_h_metrics ? glyph : num_h_metrics - 1u;
  return binary::be16(hmtx.data().data() + 4 * i);
}

}  // namespace zelvar::glyphery::tables
