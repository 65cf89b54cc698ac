/*
 * Serialises font data big-endian, either by growing a write_buffer or by filling a bounded span
 * through slice_writer. Glyph records go through write_glyf, whose returned offsets are the input
 * of write_loca; both calls and the head table's loca_format need the same format, or readers will
 * misinterpret the offsets. A value known only later is handled by reserving zero bytes first and
 * overwriting them with fill_span. Failures come back as bad_value, except that a misaligned
 * checksum input aborts.
 */
#include "fonts/glyphery/write.h"

#include <algorithm>

namespace zelvar::glyphery::binary {

std::string_view display(write_error e) {
  return e == write_error::bad_value ? "write: bad value" : "writing in this format is not implemented";
}

// The free functions are called as binary::display because this member's own name hides them.
std::string read_write_error::display() const {
  if (const auto* r = std::get_if<read_error>(&e)) return "read error: " + std::string(binary::display(*r));
  return "write error: " + std::string(binary::display(std::get<write_error>(e)));
}

write_result<std::monostate> slice_writer::bytes(std::span<const uint8_t> b) {
  // pos_ never exceeds the span's size, so the subtraction cannot wrap, whereas adding b.size() to
  // pos_ could.
  if (b.size() > span_.size() - pos_) return write_error::bad_value;
  std::copy(b.begin(), b.end(), span_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ += b.size();
  return std::monostate{};
}

write_result<std::monostate> slice_writer::u16(uint16_t v) {
  // Both bytes go out in a single call, so a span with one byte left is not half written.
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  return bytes(b);
}

write_result<std::monostate> slice_writer::u32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  return bytes(b);
}

reserved_span reserve_span(write_buffer& out, size_t length) {
  reserved_span s{out.bytes_written(), length};
  // The offset is taken before the zeros are appended, so it marks their first byte. Being an
  // offset and not a pointer, it stays valid when the buffer reallocates.
  out.zeros(length);
  return s;
}

write_result<std::monostate> fill_span(write_buffer& out, reserved_span span, uint32_t value) {
  // The offset is tested first, which keeps the subtraction from wrapping. A span longer than four
  // bytes passes too, and its bytes after the fourth keep their contents.
  if (span.offset > out.bytes_written() || span.length > out.bytes_written() - span.offset)
    return write_error::bad_value;
  slice_writer w(out.written().subspan(span.offset, span.length));
  return w.u32(value);
}

}  // namespace zelvar::glyphery::binary

namespace zelvar::glyphery::checksum {

uint32_t table_checksum(std::span<const uint8_t> bytes) {
  if (bytes.size() % 4 != 0) abort::abort("data end is not 32-bit aligned");
  // The sum wraps modulo 2^32: the words 0xFFFFFFFF and 0x00000002 give 1. Empty input gives 0.
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 4) sum += binary::be32(&bytes[i]);
  return sum;
}

}  // namespace zelvar::glyphery::checksum

namespace zelvar::glyphery::tables {

void write_head(binary::write_buffer& out, const head_table& h) {
  out.u16(h.major_version);
  out.u16(h.minor_version);
  out.u32(static_cast<uint32_t>(h.font_revision));
  out.u32(0);
  out.u32(h.magic_number);
  out.u16(h.flags);
  out.u16(h.units_per_em);
  // The signed 64-bit time is converted to unsigned before the shift, then written high word
  // first.
  out.u32(static_cast<uint32_t>(static_cast<uint64_t>(h.created) >> 32));
  out.u32(static_cast<uint32_t>(h.created));
  out.u32(static_cast<uint32_t>(static_cast<uint64_t>(h.modified) >> 32));
  out.u32(static_cast<uint32_t>(h.modified));
  out.i16(h.x_min);
  out.i16(h.y_min);
  out.i16(h.x_max);
  out.i16(h.y_max);
  out.u16(h.mac_style);
  out.u16(h.lowest_rec_ppem);
  out.i16(h.font_direction_hint);
  out.i16(h.loca_format == index_to_loc_format::long_offsets ? 1 : 0);
  out.i16(h.glyph_data_format);
}

}  // namespace zelvar::glyphery::tables

namespace zelvar::glyphery::tables::glyf {

using binary::write_buffer;
using binary::write_error;
using binary::write_result;

namespace {

bool write_argument(write_buffer& out, const composite_argument& a) {
  if (a.kind == argument_kind::u8 || a.kind == argument_kind::i8)
    out.u8(static_cast<uint8_t>(a.raw));
  else
    out.u16(a.raw);
  return true;
}

bool write_glyph(write_buffer& out, const glyph& g) {
  out.i16(g.number_of_contours);
  out.i16(g.box.x_min);
  out.i16(g.box.y_min);
  out.i16(g.box.x_max);
  out.i16(g.box.y_max);
  if (const auto* s = std::get_if<simple_glyph>(&g.data)) {
    for (uint16_t e : s->end_pts_of_contours) out.u16(e);
    if (s->instructions.size() > 0xFFFF) return false;
    out.u16(static_cast<uint16_t>(s->instructions.size()));
    out.bytes(s->instructions);
    // Only the on-curve bit survives. With the short-vector, same-coordinate and repeat bits
    // clear, a reader expects one flag per point and a full 16-bit delta for each coordinate,
    // which is what the loops below write.
    for (uint8_t f : s->flags) out.u8(f & simple_flag::on_curve_point);
    int16_t prev = 0;
    for (const point& p : s->coordinates) {
      // Unsigned subtraction wraps modulo 2^16, as a reader's 16-bit addition does. From 30000 to
      // -30000 the delta is stored as 5536, and 30000 + 5536 wraps back to -30000.
      out.u16(static_cast<uint16_t>(static_cast<uint16_t>(p.x) - static_cast<uint16_t>(prev)));
      prev = p.x;
    }
    prev = 0;
    for (const point& p : s->coordinates) {
      out.u16(static_cast<uint16_t>(static_cast<uint16_t>(p.y) - static_cast<uint16_t>(prev)));
      prev = p.y;
    }
    return true;
  }
  const auto& c = std::get<composite_data>(g.data);
  bool instructions = false;
  for (const composite_glyph& k : c.glyphs) {
    out.u16(k.flags);
    out.u16(k.glyph_index);
    write_argument(out, k.argument1);
    write_argument(out, k.argument2);
    if (k.scale) {
      if (const auto* s1 = std::get_if<scale_one>(&*k.scale)) {
        out.i16(s1->scale);
      } else if (const auto* s2 = std::get_if<scale_xy>(&*k.scale)) {
        out.i16(s2->x_scale);
        out.i16(s2->y_scale);
      } else {
        const auto& m = std::get<scale_matrix>(*k.scale).m;
        out.i16(m[0][0]);
        out.i16(m[0][1]);
        out.i16(m[1][0]);
        out.i16(m[1][1]);
      }
    }
    // One component with the flag is enough; the instructions follow once, after the last
    // component.
    if (k.flags & composite_flag::we_have_instructions) instructions = true;
  }
  if (instructions) {
    if (c.instructions.size() > 0xFFFF) return false;
    out.u16(static_cast<uint16_t>(c.instructions.size()));
    out.bytes(c.instructions);
  }
  return true;
}

}  // namespace

write_result<std::vector<uint32_t>> write_glyf(write_buffer& out, const glyf_table& t,
                                               index_to_loc_format format) {
  std::vector<uint32_t> offsets;
  offsets.reserve(t.records.size() + 1);
  size_t start = out.bytes_written();
  for (const glyf_record& r : t.records) {
    // Offsets count from where this table starts, since the buffer may already hold other data. A
    // record that writes nothing gets the same offset as the next one, which is how loca marks an
    // empty glyph.
    size_t at = out.bytes_written() - start;
    if (at > 0xFFFFFFFFu) return write_error::bad_value;
    offsets.push_back(static_cast<uint32_t>(at));
    if (const auto* p = std::get_if<present_record>(&r.r)) {
      out.bytes(p->scope.data());
    } else if (const auto* g = std::get_if<glyph>(&r.r)) {
      if (!write_glyph(out, *g)) return write_error::bad_value;
    }
    // Short loca stores halved offsets, so a 13-byte glyph at 0 is padded and the next starts at
    // 14.
    if (format == index_to_loc_format::short_offsets && (out.bytes_written() - start) % 2) out.u8(0);
  }
  size_t end = out.bytes_written() - start;
  if (end > 0xFFFFFFFFu) return write_error::bad_value;
  offsets.push_back(static_cast<uint32_t>(end));
  return offsets;
}

write_result<std::monostate> write_loca(write_buffer& out, const std::vector<uint32_t>& offsets,
                                        index_to_loc_format format) {
  if (format == index_to_loc_format::long_offsets) {
    for (uint32_t o : offsets) out.u32(o);
    return std::monostate{};
  }
  // All offsets are checked before any is written, so a failure appends nothing. The largest that
  // passes is 0x1FFFE, stored as 0xFFFF.
  for (uint32_t o : offsets)
    if (o % 2 || o > 0x1FFFF) return write_error::bad_value;
  for (uint32_t o : offsets) out.u16(static_cast<uint16_t>(o / 2));
  return std::monostate{};
}

}  // namespace zelvar::glyphery::tables::glyf
