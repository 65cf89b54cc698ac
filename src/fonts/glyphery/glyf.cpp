#include "fonts/glyphery/glyf.h"

#include <algorithm>

namespace zelvar::glyphery::tables {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

uint32_t loca_table::offset(size_t i) const {
  if (i >= count) abort::abort("loca_table::offset: index out of bounds");
  const uint8_t* p = entries.data().data();
  if (format == index_to_loc_format::short_offsets) return 2u * binary::be16(p + 2 * i);
  return binary::be32(p + 4 * i);
}

std::vector<uint32_t> loca_table::offsets() const {
  std::vector<uint32_t> v;
  v.reserve(count);
  for (size_t i = 0; i < count; ++i) v.push_back(offset(i));
  return v;
}

read_result<loca_table> read_loca(read_scope loca, uint16_t num_glyphs, index_to_loc_format format) {
  size_t count = static_cast<size_t>(num_glyphs) + 1;
  size_t width = format == index_to_loc_format::short_offsets ? 2 : 4;
  auto w = loca.offset_length(0, count * width);
  if (!w) return read_error::bad_eof;
  return loca_table{format, *w, count};
}

loca_table empty_loca() { return loca_table{index_to_loc_format::long_offsets, read_scope(), 0}; }

}  // namespace zelvar::glyphery::tables

namespace zelvar::glyphery::tables::glyf {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

namespace {
warning_sink the_sink = nullptr;

void warn(std::string_view m) {
  if (the_sink) the_sink(m);
}

// One axis of a simple glyph: deltas summed from 0 in 16-bit wrapping arithmetic.
template <class Store>
void read_deltas(read_cursor& c, const std::vector<uint8_t>& flags, uint8_t short_bit, uint8_t same_bit,
                 Store store) {
  int16_t v = 0;
  for (size_t i = 0; i < flags.size(); ++i) {
    uint8_t f = flags[i];
    int delta = 0;
    if (f & short_bit)
      delta = (f & same_bit) ? c.u8() : -static_cast<int>(c.u8());
    else if (!(f & same_bit))
      delta = c.i16();
    v = static_cast<int16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(delta));
    store(i, v);
  }
}

simple_glyph parse_simple(read_cursor& c, int16_t contours) {
  simple_glyph g;
  auto ends = c.array<uint16_t>(static_cast<size_t>(contours));
  g.end_pts_of_contours = ends.to_vector();
  g.instructions = c.bytes(c.u16());
  size_t points = contours == 0 ? 0 : static_cast<size_t>(g.end_pts_of_contours.back()) + 1;
  // Every flag byte stands for at least one point, and every point for at
  // least nothing more, so a count beyond the bytes left is cut by the reads
  // below; reserve only what the data can hold.
  g.flags.reserve(std::min(points, c.remaining()));
  while (g.flags.size() < points) {
    uint8_t f = c.u8() & 0x3F;
    size_t repeat = 1;
    if (f & simple_flag::repeat_flag) repeat += c.u8();
    g.flags.insert(g.flags.end(), repeat, f);
  }
  g.coordinates.resize(g.flags.size());
  read_deltas(c, g.flags, simple_flag::x_short_vector, simple_flag::x_is_same_or_positive,
              [&](size_t i, int16_t v) { g.coordinates[i].x = v; });
  read_deltas(c, g.flags, simple_flag::y_short_vector, simple_flag::y_is_same_or_positive,
              [&](size_t i, int16_t v) { g.coordinates[i].y = v; });
  return g;
}

glyph parse_glyph(read_cursor& c) {
  glyph g;
  g.number_of_contours = c.i16();
  g.box.x_min = c.i16();
  g.box.y_min = c.i16();
  g.box.x_max = c.i16();
  g.box.y_max = c.i16();
  if (g.number_of_contours >= 0) {
    g.data = parse_simple(c, g.number_of_contours);
  } else {
    bool have_instructions = false;
    composite_data d = parse_components(c, have_instructions);
    if (have_instructions) d.instructions = c.bytes(c.u16());
    g.data = std::move(d);
  }
  return g;
}

}  // namespace

void set_warning_sink(warning_sink sink) { the_sink = sink; }

int32_t composite_argument::value() const {
  switch (kind) {
    case argument_kind::u8: return raw & 0xFF;
    case argument_kind::i8: return static_cast<int8_t>(raw & 0xFF);
    case argument_kind::u16: return raw;
    case argument_kind::i16: return static_cast<int16_t>(raw);
  }
  return 0;
}

composite_data parse_components(read_cursor& c, bool& have_instructions) {
  composite_data d;
  have_instructions = false;
  for (;;) {
    composite_glyph g;
    uint16_t flags = c.u16();
    g.glyph_index = c.u16();
    bool xy = flags & composite_flag::args_are_xy_values;
    if (flags & composite_flag::arg_1_and_2_are_words) {
      argument_kind k = xy ? argument_kind::i16 : argument_kind::u16;
      g.argument1 = {k, c.u16()};
      g.argument2 = {k, c.u16()};
    } else {
      argument_kind k = xy ? argument_kind::i8 : argument_kind::u8;
      g.argument1 = {k, c.u8()};
      g.argument2 = {k, c.u8()};
    }
    if (flags & composite_flag::we_have_a_scale) {
      g.scale = scale_one{c.f2dot14()};
    } else if (flags & composite_flag::we_have_an_x_and_y_scale) {
      int16_t x = c.f2dot14();
      g.scale = scale_xy{x, c.f2dot14()};
    } else if (flags & composite_flag::we_have_a_two_by_two) {
      scale_matrix m;
      m.m[0][0] = c.f2dot14();
      m.m[0][1] = c.f2dot14();
      m.m[1][0] = c.f2dot14();
      m.m[1][1] = c.f2dot14();
      g.scale = m;
    }
    g.flags = flags & composite_flag::kept;
    if (flags & composite_flag::we_have_instructions) have_instructions = true;
    d.glyphs.push_back(g);
    if (!(flags & composite_flag::more_components)) break;
  }
  return d;
}

read_result<glyph> read_glyph(read_scope bytes) {
  return catch_read([&] {
    read_cursor c = bytes.cursor();
    return parse_glyph(c);
  });
}

read_result<glyf_table> read_glyf_table(read_scope glyf, const loca_table& loca) {
  return catch_read([&] {
    if (loca.count < 2) fail(read_error::bad_index);
    glyf_table t;
    t.records.reserve(loca.count - 1);
    uint32_t start = loca.offset(0);
    for (size_t i = 1; i < loca.count; ++i) {
      uint32_t end = loca.offset(i);
      if (end < start) fail(read_error::bad_offset);
      if (end == start) {
        t.records.push_back({empty_record{}});
      } else if (start >= glyf.size()) {
        fail(read_error::bad_offset);
      } else if (glyf.size() - start < end - start) {
        warn("glyph length out of bounds, trying to parse");
        read_cursor c = glyf.offset(start).cursor();
        t.records.push_back({parse_glyph(c)});
      } else {
        read_scope s = glyf.window(start, end - start);
        if (s.size() < 2) fail(read_error::bad_eof);
        t.records.push_back({present_record{static_cast<int16_t>(binary::be16(s.data().data())), s}});
      }
      start = end;
    }
    return t;
  });
}

read_result<void> parse_record(glyf_record& r) {
  if (auto* p = std::get_if<present_record>(&r.r)) {
    auto g = read_glyph(p->scope);
    if (!g) return g.error();
    r.r = std::move(*g);
  }
  return {};
}

read_result<const glyph*> get_parsed_glyph(glyf_table& t, uint16_t glyph_id) {
  if (glyph_id >= t.records.size()) return read_error::bad_index;
  glyf_record& r = t.records[glyph_id];
  auto p = parse_record(r);
  if (!p) return p.error();
  if (const auto* g = std::get_if<glyph>(&r.r)) return g;
  return static_cast<const glyph*>(nullptr);
}

int16_t record_number_of_contours(const glyf_record& r) {
  if (const auto* p = std::get_if<present_record>(&r.r)) return p->number_of_contours;
  if (const auto* g = std::get_if<glyph>(&r.r)) return g->number_of_contours;
  return 0;
}

bounding_box bounding_box_from_points(std::span<const point> points) {
  if (points.empty()) return {};
  bounding_box b{points[0].x, points[0].x, points[0].y, points[0].y};
  for (const point& p : points) {
    b.x_min = std::min(b.x_min, p.x);
    b.x_max = std::max(b.x_max, p.x);
    b.y_min = std::min(b.y_min, p.y);
    b.y_max = std::max(b.y_max, p.y);
  }
  return b;
}

}  // namespace zelvar::glyphery::tables::glyf
