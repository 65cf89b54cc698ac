/*
 * Turns a cff_table back into bytes, in an order that lets every offset be known before it has to
 * be written. write_cff sizes the Top DICTs first and reserves their space, appends the remaining
 * data while noting each position in a dict_delta per font, and finally encodes the Top DICTs with
 * those deltas into the reserved gap. This rests on offset operands having a fixed width, so
 * replacing a value cannot change a DICT's length. The DICT encoders are templates over their
 * target, so that counting and writing run the same code. Failures come back as write_error, and
 * the output may by then hold a partial table.
 */
#include "fonts/cff/write.h"

#include "base/abort.h"

namespace zelvar::glyphery::cff {

using binary::byte_counter;
using binary::slice_writer;
using binary::write_buffer;
using binary::write_error;
using binary::write_result;

namespace {

// Integers take the shortest form that holds them, while offsets and reals have one form each.
template <class Target>
void put_operand(Target& out, const operand& o) {
  int32_t v = o.value;
  switch (o.kind) {
    // A real was never decoded, so its nibble bytes go out exactly as they were read, after the
    // prefix 30.
    case operand_kind::real:
      out.u8(30);
      out.bytes(o.real);
      return;
    // Five bytes even for a small value: offset 0 is 29 followed by four zero bytes. Choosing a
    // shorter form here would break the sizes computed before the offsets are known.
    case operand_kind::offset:
      out.u8(29);
      out.u32(static_cast<uint32_t>(v));
      return;
    case operand_kind::integer:
      break;
  }
  // One byte, 32 to 246: the value 100 becomes 239.
  if (v >= -107 && v <= 107) {
    out.u8(static_cast<uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    // The first byte carries the high part of v - 108. For 1000 that is 892 = 3 * 256 + 124,
    // giving the bytes 250 and 124.
    out.u8(static_cast<uint8_t>(247 + ((v - 108) >> 8)));
    out.u8(static_cast<uint8_t>((v - 108) & 0xFF));
  } else if (v >= -1131 && v <= -108) {
    // The mirror of the positive case, on the magnitude: -1000 gives 254 and 124.
    out.u8(static_cast<uint8_t>(251 + ((-v - 108) >> 8)));
    out.u8(static_cast<uint8_t>((-v - 108) & 0xFF));
  } else if (v >= -32768 && v <= 32767) {
    out.u8(28);
    // The cast keeps the two's complement bits, so -2000 is stored as 0xF830.
    out.u16(static_cast<uint16_t>(v));
  } else {
    out.u8(29);
    out.u32(static_cast<uint32_t>(v));
  }
}

template <class Target>
void put_operator(Target& out, op oper) {
  // Escaped operators are 0x0C00 plus their second byte, so ops::ros comes out as 12, 30.
  if (oper < 256) {
    out.u8(static_cast<uint8_t>(oper));
  } else {
    out.u8(12);
    out.u8(static_cast<uint8_t>(oper & 0xFF));
  }
}

// The operands an entry is written with: the delta's, its own, or none when
// it equals its default (only with a kind given).
const std::vector<operand>* chosen_operands(const dict_entry& e, const dict_delta& delta,
                                            std::optional<dict_default_kind> kind) {
  // The delta is asked first, so a replaced operand is written even when it equals the default.
  if (const auto* d = dict_delta_get(delta, e.oper)) return d;
  if (kind) {
    const auto* def = dict_default(*kind, e.oper);
    if (def && *def == e.operands) return nullptr;
  }
  return &e.operands;
}

// The DICT's entries drive the loop, and a delta value for an operator the DICT lacks is silently
// not written. That is why subset_cff adds a placeholder entry before it relies on a custom
// charset or encoding.
template <class Target>
size_t put_dict(Target& out, const cff_dict& d, const dict_delta& delta, std::optional<dict_default_kind> kind) {
  size_t start = out.bytes_written();
  for (const dict_entry& e : d.entries) {
    const auto* operands = chosen_operands(e, delta, kind);
    if (!operands) continue;
    for (const operand& o : *operands) put_operand(out, o);
    put_operator(out, e.oper);
  }
  return out.bytes_written() - start;
}

}  // namespace

void write_operand(write_buffer& out, const operand& o) { put_operand(out, o); }
void write_operand(byte_counter& out, const operand& o) { put_operand(out, o); }

// Keeps entries that equal their defaults; write_cff uses it for Font DICTs.
size_t write_dict(write_buffer& out, const cff_dict& d, const dict_delta& delta) {
  return put_dict(out, d, delta, std::nullopt);
}

size_t write_dict_omitting_defaults(write_buffer& out, const cff_dict& d, const dict_delta& delta,
                                    dict_default_kind kind) {
  return put_dict(out, d, delta, kind);
}

// Takes the largest offset to be stored: 255 needs 1 byte, 256 needs 2, and from 2^32 on there is
// no size.
std::optional<uint8_t> offset_size_for(uint64_t m) {
  if (m < (1ull << 8)) return 1;
  if (m < (1ull << 16)) return 2;
  if (m < (1ull << 24)) return 3;
  if (m < (1ull << 32)) return 4;
  return std::nullopt;
}

// Offsets 1, 4, 300 give size 2 and the bytes 00 01 00 04 01 2C.
write_result<std::pair<uint8_t, std::vector<uint8_t>>> write_offset_array(const std::vector<uint64_t>& offsets) {
  if (offsets.empty()) return std::pair<uint8_t, std::vector<uint8_t>>{1, {}};
  uint64_t last = offsets.back();
  // The last offset is the largest in an INDEX, so it alone decides the width; 0 marks one too
  // large for four bytes.
  uint8_t size = last < 256 ? 1 : last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : last <= 0xFFFFFFFF ? 4 : 0;
  if (size == 0) return write_error::bad_value;
  std::vector<uint8_t> bytes;
  bytes.reserve(offsets.size() * size);
  for (uint64_t o : offsets) {
    if (o > last) return write_error::bad_value;  // offsets of an INDEX ascend
    // Most significant byte first.
    for (int k = size - 1; k >= 0; --k) bytes.push_back(static_cast<uint8_t>(o >> (8 * k)));
  }
  return std::pair<uint8_t, std::vector<uint8_t>>{size, std::move(bytes)};
}

// Removes the first match, the entry lookups would find, and does nothing when there is none.
void dict_remove(cff_dict& d, op oper) {
  for (auto it = d.entries.begin(); it != d.entries.end(); ++it)
    if (it->oper == oper) {
      d.entries.erase(it);
      return;
    }
}

// The first match wins, so pushing a second value for an operator has no effect.
const std::vector<operand>* dict_delta_get(const dict_delta& d, op oper) {
  for (const auto& e : d.dict)
    if (e.oper == oper) return &e.operands;
  return nullptr;
}

void dict_delta_push_offset(dict_delta& d, op oper, int32_t value) {
  d.dict.push_back({oper, {operand::offset(value)}});
}

// Only offset operands are let in, because any other kind could change the encoded length. A wrong
// kind is a programming error and aborts.
void dict_delta_push_offsets(dict_delta& d, op oper, std::vector<operand> operands) {
  for (const auto& o : operands)
    if (o.kind != operand_kind::offset) abort::abort("dict_delta_push_offsets: operand is not an offset");
  d.dict.push_back({oper, std::move(operands)});
}

std::optional<size_t> index_store_find(const index_store& s, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < s.len(); ++i) {
    auto o = s.object(i);
    // Sizes are compared first because std::equal would otherwise read past the end of a shorter
    // span.
    if (o && o->size() == bytes.size() && std::equal(o->begin(), o->end(), bytes.begin())) return i;
  }
  return std::nullopt;
}

// A store that is still a view of the table is first copied into owned objects, since borrowed
// bytes cannot grow. Existing objects keep their positions, so SIDs already in use stay valid, and
// the answer is the position of the new one.
size_t index_store_push(index_store& s, std::vector<uint8_t> bytes) {
  if (const auto* view = std::get_if<cff_index>(&s.v)) {
    std::vector<std::vector<uint8_t>> owned;
    owned.reserve(view->count + 1);
    for (size_t i = 0; i < view->count; ++i) {
      auto o = view->object(i);
      owned.emplace_back(o->begin(), o->end());
    }
    s.v = std::move(owned);
  }
  auto& list = std::get<1>(s.v);
  list.push_back(std::move(bytes));
  return list.size() - 1;
}

namespace {

// Copies the stored offsets and data as they stand, without recomputing anything.
template <class Target>
write_result<std::monostate> put_index_view(Target& out, const cff_index& x) {
  if (x.count > 0xFFFF) return write_error::bad_value;
  uint8_t count[2] = {static_cast<uint8_t>(x.count >> 8), static_cast<uint8_t>(x.count)};
  // A slice_writer can run out of room and a write_buffer reports nothing, so this gives both one
  // success flag.
  auto step = [&](std::span<const uint8_t> b) -> bool {
    if constexpr (std::is_same_v<Target, slice_writer>) {
      return out.bytes(b).ok();
    } else {
      out.bytes(b);
      return true;
    }
  };
  if (!step(count)) return write_error::bad_value;
  // An empty INDEX is just its two count bytes, with no offset size.
  if (x.count == 0) return std::monostate{};
  uint8_t off_size[1] = {x.off_size};
  if (!step(off_size) || !step(x.offsets) || !step(x.data)) return write_error::bad_value;
  return std::monostate{};
}

// count, offset size, offsets and objects of an INDEX given by its objects.
template <class Object>
write_result<std::monostate> put_objects(write_buffer& out, const std::vector<Object>& objects) {
  if (objects.size() > 0xFFFF) return write_error::bad_value;
  out.u16(static_cast<uint16_t>(objects.size()));
  if (objects.empty()) return std::monostate{};
  // Offsets count from 1, and there is one more than there are objects: sizes 3 and 5 give 1, 4,
  // 9.
  std::vector<uint64_t> offsets{1};
  offsets.reserve(objects.size() + 1);
  for (const auto& o : objects) offsets.push_back(offsets.back() + o.size());
  auto array = write_offset_array(offsets);
  if (!array) return array.error();
  out.u8(array->first);
  out.bytes(array->second);
  for (const auto& o : objects) out.bytes(o);
  return std::monostate{};
}

write_result<std::monostate> put_store(write_buffer& out, const index_store& s) {
  if (const auto* view = std::get_if<cff_index>(&s.v)) return put_index_view(out, *view);
  return put_objects(out, std::get<1>(s.v));
}

// Offsets end up in an int32_t operand, so 2^31 - 1 is the largest that can be recorded.
bool fits_offset(size_t v) { return v < (1ull << 31); }

// No count is written: a reader must know the number of glyphs to find the end. Glyph 0 has no
// entry.
void put_charset(write_buffer& out, const custom_charset& c) {
  out.u8(c.format);
  if (c.format == 0) {
    for (uint16_t s : c.sids) out.u16(s);
    return;
  }
  for (const auto& r : c.ranges) {
    out.u16(r.first);
    if (c.format == 1)
      out.u8(static_cast<uint8_t>(r.n_left));
    else
      out.u16(r.n_left);
  }
}

write_result<std::monostate> put_encoding(write_buffer& out, const custom_encoding& e) {
  size_t count = e.format == 0 ? e.codes.size() : e.ranges.size();
  // The count is a single byte in both formats.
  if (count > 255) return write_error::bad_value;
  out.u8(e.format);
  out.u8(static_cast<uint8_t>(count));
  if (e.format == 0) {
    out.bytes(e.codes);
  } else {
    for (const auto& r : e.ranges) {
      out.u8(r.first);
      out.u8(r.n_left);
    }
  }
  return std::monostate{};
}

// Format 0 is one byte per glyph without a count. Format 3 closes with the sentinel, the glyph
// index just past the last range.
write_result<std::monostate> put_fd_select(write_buffer& out, const fd_select& s) {
  out.u8(s.format);
  if (s.format == 0) {
    out.bytes(s.glyph_font_dict_indices);
    return std::monostate{};
  }
  if (s.ranges.size() > 0xFFFF) return write_error::bad_value;
  out.u16(static_cast<uint16_t>(s.ranges.size()));
  for (const auto& r : s.ranges) {
    out.u16(r.first);
    out.u8(r.fd);
  }
  out.u16(s.sentinel);
  return std::monostate{};
}

// The Top DICT operators whose operands are positions in the output. Subrs is not among them, as
// it belongs to the Private DICT and is handled in write_private_dict.
bool recorded_operator(op o) {
  return o == ops::char_strings || o == ops::charset || o == ops::encoding || o == ops::private_ ||
         o == ops::fd_array || o == ops::fd_select;
}

// The size the Top DICT will have once its offsets are known: defaults left
// out, recorded operators always counted with their own operands (which are
// 5-byte offsets, like the values that will replace them).
size_t top_dict_size(const cff_dict& d) {
  byte_counter c;
  for (const dict_entry& e : d.entries) {
    // Skipping defaults has to match what chosen_operands does later, or the reserved space will
    // not fit.
    if (!recorded_operator(e.oper)) {
      const auto* def = top_dict_default(e.oper);
      if (def && *def == e.operands) continue;
    }
    for (const operand& o : e.operands) put_operand(c, o);
    put_operator(c, e.oper);
  }
  return c.bytes_written();
}

}  // namespace

write_result<std::monostate> write_index_view(write_buffer& out, const cff_index& index) {
  return put_index_view(out, index);
}
write_result<std::monostate> write_index_view(slice_writer& out, const cff_index& index) {
  return put_index_view(out, index);
}
write_result<std::monostate> write_owned_index(write_buffer& out, const std::vector<std::vector<uint8_t>>& objects) {
  return put_objects(out, objects);
}

// The DICT is encoded twice, first into a scratch buffer for its length. A DICT of 40 bytes gets a
// Subrs offset of 40, and the INDEX follows at once.
write_result<size_t> write_private_dict(write_buffer& out, const cff_dict& private_dict,
                                        const std::optional<cff_index>& subrs) {
  write_buffer sizing;
  size_t size = write_dict_omitting_defaults(sizing, private_dict, dict_delta{}, dict_default_kind::private_);
  dict_delta delta;
  if (subrs) {
    // The Subrs INDEX follows the DICT, and its offset counts from the DICT's start.
    if (!fits_offset(size)) return write_error::bad_value;
    dict_delta_push_offset(delta, ops::subrs, static_cast<int32_t>(size));
  }
  size_t written = write_dict_omitting_defaults(out, private_dict, delta, dict_default_kind::private_);
  // The Subrs offset is right only if filling it in left the length unchanged.
  if (written != size) return write_error::bad_value;
  if (subrs) {
    auto r = put_index_view(out, *subrs);
    if (!r) return r.error();
  }
  // The DICT alone, without the Subrs INDEX, as the Private operator's size operand requires.
  return size;
}

write_result<std::monostate> write_cff(write_buffer& out, const cff_table& t) {
  if (out.bytes_written() != 0) return write_error::bad_value;  // offsets are positions in the buffer
  if (t.fonts.size() > 0xFFFF) return write_error::bad_value;
  auto record = [](dict_delta& d, op o, size_t v) -> bool {
    if (!fits_offset(v)) return false;
    dict_delta_push_offset(d, o, static_cast<int32_t>(v));
    return true;
  };
  out.u8(t.header.major);
  out.u8(t.header.minor);
  // Four bytes of header are written here, so the size is fixed and t.header.hdr_size is not used.
  out.u8(4);
  out.u8(t.header.off_size);
  if (auto r = put_index_view(out, t.name_index); !r) return r.error();

  size_t total = 0;
  for (const cff_font& f : t.fonts) total += top_dict_size(f.top_dict);
  // With offsets starting at 1, the last one is total + 1.
  auto top_off_size = offset_size_for(total + 1);
  if (!top_off_size) return write_error::bad_value;
  // Count, offset size, offsets, objects: one font with a 60-byte Top DICT needs 2 + 1 + 2 + 60 =
  // 65 bytes. Without fonts only the count remains.
  size_t reserved_size = 2 + (t.fonts.empty() ? 0 : 1 + (t.fonts.size() + 1) * *top_off_size + total);
  binary::reserved_span top_span = binary::reserve_span(out, reserved_size);

  if (auto r = put_store(out, t.string_index); !r) return r.error();
  if (auto r = put_index_view(out, t.global_subr_index); !r) return r.error();

  std::vector<dict_delta> deltas(t.fonts.size());
  for (size_t fi = 0; fi < t.fonts.size(); ++fi) {
    const cff_font& f = t.fonts[fi];
    dict_delta& delta = deltas[fi];
    // Each position is taken just before its data is appended; recording it afterwards would point
    // past the data.
    if (!record(delta, ops::char_strings, out.bytes_written())) return write_error::bad_value;
    if (auto r = put_store(out, f.char_strings); !r) return r.error();
    if (const auto* custom = std::get_if<custom_charset>(&f.charset)) {
      if (!record(delta, ops::charset, out.bytes_written())) return write_error::bad_value;
      put_charset(out, *custom);
    } else {
      // The number is the alternative's index in the charset variant, so reordering that variant
      // would change the bytes written.
      record(delta, ops::charset, f.charset.index());  // 0, 1, 2: the predefined charsets
    }
    if (const auto* nk = std::get_if<name_keyed_font_data>(&f.kind)) {
      size_t private_offset = out.bytes_written();
      auto size = write_private_dict(out, nk->private_dict, nk->local_subrs);
      if (!size) return size.error();
      // For a predefined encoding nothing is recorded, and the Top DICT entry, if present, keeps
      // its own operands.
      if (const auto* custom = std::get_if<custom_encoding>(&nk->encoding)) {
        if (!record(delta, ops::encoding, out.bytes_written())) return write_error::bad_value;
        if (auto r = put_encoding(out, *custom); !r) return r.error();
      }
      if (!fits_offset(private_offset) || !fits_offset(*size)) return write_error::bad_value;
      // Size first, then offset, the order the Private operator expects.
      dict_delta_push_offsets(delta, ops::private_,
                              {operand::offset(static_cast<int32_t>(*size)),
                               operand::offset(static_cast<int32_t>(private_offset))});
      continue;
    }
    const auto& cid = std::get<cid_font_data>(f.kind);
    // Entry i of all three lists describes the same Font DICT, so their lengths must agree before
    // they are indexed together.
    if (cid.private_dicts.size() != cid.fd_array.count || cid.local_subrs.size() != cid.fd_array.count)
      return write_error::bad_value;
    // The Private DICTs go out before the FDArray because each Font DICT must name the place of
    // its own.
    std::vector<std::pair<size_t, size_t>> privates;  // (size, offset)
    for (size_t i = 0; i < cid.fd_array.count; ++i) {
      size_t offset = out.bytes_written();
      auto size = write_private_dict(out, cid.private_dicts[i], cid.local_subrs[i]);
      if (!size) return size.error();
      if (!fits_offset(offset) || !fits_offset(*size)) return write_error::bad_value;
      privates.push_back({*size, offset});
    }
    std::vector<std::vector<uint8_t>> font_dicts;
    for (size_t i = 0; i < cid.fd_array.count; ++i) {
      // The Font DICT is parsed and encoded afresh so that only its Private operands are replaced.
      auto parsed = read_dict(*cid.fd_array.object(i));
      if (!parsed) return write_error::bad_value;
      dict_delta fd_delta;
      dict_delta_push_offsets(fd_delta, ops::private_,
                              {operand::offset(static_cast<int32_t>(privates[i].first)),
                               operand::offset(static_cast<int32_t>(privates[i].second))});
      write_buffer fd_out;
      write_dict(fd_out, *parsed, fd_delta);
      font_dicts.push_back(std::move(fd_out).take());
    }
    if (!record(delta, ops::fd_array, out.bytes_written())) return write_error::bad_value;
    if (auto r = put_objects(out, font_dicts); !r) return r.error();
    if (!record(delta, ops::fd_select, out.bytes_written())) return write_error::bad_value;
    if (auto r = put_fd_select(out, cid.fd_select); !r) return r.error();
  }

  // Only now is every delta complete, so the Top DICTs can be encoded.
  std::vector<std::vector<uint8_t>> top_dicts;
  for (size_t fi = 0; fi < t.fonts.size(); ++fi) {
    write_buffer d;
    write_dict_omitting_defaults(d, t.fonts[fi].top_dict, deltas[fi], dict_default_kind::top);
    top_dicts.push_back(std::move(d).take());
  }
  write_buffer top_index;
  if (auto r = put_objects(top_index, top_dicts); !r) return r.error();
  // The sizes were promised before the offsets were known; a table whose
  // DICTs do not keep that promise cannot be written.
  if (top_index.bytes_written() != reserved_size) return write_error::bad_value;
  // Overwrites just the reserved gap; everything appended after it stays where the recorded
  // offsets say.
  slice_writer w(out.written().subspan(top_span.offset, top_span.length));
  if (auto r = w.bytes(top_index.view()); !r) return r.error();
  return std::monostate{};
}

}  // namespace zelvar::glyphery::cff
