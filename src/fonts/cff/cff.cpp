/*
 * Parses a CFF font table into indexes, dictionaries, charsets, encodings and font dictionary
 * selectors, and answers lookups on them. The parse functions give up through fail and check; the
 * read functions around them use catch_read, so callers get a read_error as a result. parse_cff
 * takes the header and four indexes in sequence from one cursor, then follows offsets found in
 * each font's top dictionary. That dictionary must therefore be parsed before the charstrings, and
 * those before the charset, which needs the glyph count. Parsed indexes are views of the input
 * bytes, which must outlive them.
 */
#include "fonts/cff/cff.h"

#include <mutex>

#include "base/utf8.h"

namespace zelvar::glyphery::cff {

using binary::catch_read;
using binary::fail;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

namespace {
constexpr size_t max_operands = 48;

// Offsets are big-endian and 1 to 4 bytes wide: with off_size 2, the bytes 01 2C give 1 * 256 + 44
// = 300. Nothing is bounds-checked here; the caller must hold (i + 1) * off_size bytes.
uint32_t decode_offset(std::span<const uint8_t> bytes, uint8_t off_size, size_t i) {
  const uint8_t* p = bytes.data() + i * off_size;
  uint32_t v = 0;
  for (uint8_t k = 0; k < off_size; ++k) v = v << 8 | p[k];
  return v;
}
}  // namespace

uint32_t cff_index::offset(size_t i) const { return decode_offset(offsets, off_size, i); }

std::optional<std::span<const uint8_t>> cff_index::object(size_t i) const {
  if (i >= count) return std::nullopt;
  // read_index checked that the offsets ascend from 1 inside the data.
  uint32_t a = offset(i), b = offset(i + 1);
  // Stored offsets count from 1, hence the subtraction: a = 1 and b = 4 give the first three
  // bytes. Equal offsets give an empty object, which is not the same as none.
  return data.subspan(a - 1, b - a);
}

size_t index_store::len() const {
  if (const auto* i = std::get_if<cff_index>(&v)) return i->count;
  return std::get<1>(v).size();
}

std::optional<std::span<const uint8_t>> index_store::object(size_t i) const {
  if (const auto* x = std::get_if<cff_index>(&v)) return x->object(i);
  const auto& list = std::get<1>(v);
  if (i >= list.size()) return std::nullopt;
  return std::span<const uint8_t>(list[i]);
}

namespace {

header parse_header(read_cursor& c) {
  header h;
  h.major = c.u8();
  c.check(h.major == 1);
  h.minor = c.u8();
  h.hdr_size = c.u8();
  h.off_size = c.u8();
  // The subtraction below is unsigned and would wrap for a size under 4. A larger header is
  // allowed: size 6 skips 2 bytes, leaving the cursor at the name index.
  c.check(h.hdr_size >= 4);
  c.check(h.off_size >= 1 && h.off_size <= 4);
  c.skip(h.hdr_size - 4u);
  return h;
}

cff_index parse_index(read_cursor& c) {
  cff_index x;
  x.count = c.u16();
  // An empty index is its two-byte count alone; reading an offset size here would eat the first
  // byte of whatever follows.
  if (x.count == 0) return x;
  x.off_size = c.u8();
  c.check(x.off_size >= 1 && x.off_size <= 4);
  x.offsets = c.bytes((x.count + 1) * x.off_size);
  uint32_t last = decode_offset(x.offsets, x.off_size, x.count);
  // A last offset of 0 would make last - 1 wrap to a huge length. A last offset of 11 means 10
  // data bytes.
  c.check(last != 0);
  x.data = c.bytes(last - 1);
  // Every object is cut from these offsets later: they must start at 1 and
  // ascend, so no object reaches outside the data or runs backwards.
  uint32_t prev = 1;
  for (size_t i = 0; i <= x.count; ++i) {
    uint32_t o = decode_offset(x.offsets, x.off_size, i);
    if (o < prev) fail(read_error::bad_offset);
    prev = o;
  }
  return x;
}

// A real is kept as its raw bytes, two nibbles in each, up to and including the byte with an 0xF
// nibble in either half.
operand read_real(read_cursor& c) {
  operand r;
  r.kind = operand_kind::real;
  for (;;) {
    uint8_t b = c.u8();
    r.real.push_back(b);
    if ((b >> 4) == 0xF || (b & 0xF) == 0xF) return r;
  }
}

// Second bytes that make an operator after the escape 12. Shared with operator_from_code, so both
// accept the same set: 14 and 17 pass, 15 and 39 do not.
bool valid_escaped(uint8_t b) { return b <= 38 && b != 15 && b != 16 && !(b >= 24 && b <= 29); }

// One token: an operator (op) or an operand.
std::variant<op, operand> read_token(read_cursor& c) {
  uint8_t b0 = c.u8();
  if (b0 <= 21 && b0 != 12) return static_cast<op>(b0);
  if (b0 == 12) {
    uint8_t b1 = c.u8();
    c.check(valid_escaped(b1));
    return ops::escaped(b1);
  }
  if (b0 == 28) return operand::integer(c.i16());
  if (b0 == 29) return operand::integer(c.i32());
  if (b0 == 30) return read_real(c);
  if (b0 >= 32 && b0 <= 246) return operand::integer(b0 - 139);
  // Two bytes carry on where the one-byte form stops at 107: 247 then 0 gives 108, 250 then 255
  // gives 768 + 255 + 108 = 1131. The next form mirrors this from -108 to -1131.
  if (b0 >= 247 && b0 <= 250) return operand::integer((b0 - 247) * 256 + c.u8() + 108);
  if (b0 >= 251 && b0 <= 254) return operand::integer(-(b0 - 251) * 256 - c.u8() - 108);
  fail(read_error::bad_value);
}

// Operands come before their operator, so they pile up until one arrives and then become its
// entry. An operator without operands gets an empty list, and entries keep file order, which
// parse_cff relies on when it looks at the first.
cff_dict parse_dict(std::span<const uint8_t> bytes) {
  read_cursor c(read_scope{bytes});
  cff_dict d;
  std::vector<operand> stack;
  while (c.remaining() > 0) {
    auto t = read_token(c);
    if (auto* o = std::get_if<operand>(&t)) {
      stack.push_back(std::move(*o));
      if (stack.size() > max_operands) fail(read_error::limit_exceeded);
      continue;
    }
    op oper = std::get<op>(t);
    // Converted before storing, because parse_private accepts only operands marked as offsets.
    integer_to_offset(oper, stack);
    d.entries.push_back({oper, std::move(stack)});
    // A moved-from vector has no promised content; clearing makes it empty for the next operator.
    stack.clear();
  }
  return d;
}

// The single Integer or Offset operand of an offset entry; none when absent.
std::optional<int32_t> offset_operand(const cff_dict& d, op oper) {
  const auto* v = dict_get(d, oper);
  if (!v) return std::nullopt;
  // Kind integer is let through because encodings 0 and 1 stay integers; a real or a negative
  // value cannot be an offset.
  if (v->size() != 1 || (*v)[0].kind == operand_kind::real || (*v)[0].value < 0) fail(read_error::bad_value);
  return (*v)[0].value;
}

struct private_data {
  cff_dict dict;
  std::optional<cff_index> subrs;
};

private_data parse_private(const read_scope& table, const cff_dict& owner) {
  const auto* v = dict_get(owner, ops::private_);
  if (!v) fail(read_error::missing_value);
  if (v->size() != 2 || (*v)[0].kind != operand_kind::offset || (*v)[1].kind != operand_kind::offset)
    fail(read_error::bad_value);
  int32_t size = (*v)[0].value, offset = (*v)[1].value;
  if (size < 0 || offset < 0) fail(read_error::bad_value);
  private_data p;
  // A size of 0 names no bytes, wherever its offset points.
  if (size == 0) return p;
  if (static_cast<size_t>(offset) >= table.size()) fail(read_error::bad_offset);
  read_scope bytes = table.window(static_cast<size_t>(offset), static_cast<size_t>(size));
  p.dict = parse_dict(bytes.data());
  if (auto subrs = offset_operand(p.dict, ops::subrs)) {
    // The local subroutine offset counts from the start of the private dictionary, not of the
    // table: a dictionary at 1000 with offset 50 puts the index at 1050.
    read_cursor c = table.offset(static_cast<size_t>(offset) + static_cast<size_t>(*subrs)).cursor();
    p.subrs = parse_index(c);
  }
  return p;
}

custom_charset parse_charset(read_cursor& c, size_t n) {
  // n counts glyph 0, whose id is implied and not stored, so n - 1 glyphs are described; n = 0
  // would make that wrap.
  c.check(n != 0);
  custom_charset cs;
  cs.format = c.u8();
  c.check(cs.format <= 2);
  if (cs.format == 0) {
    cs.sids = c.array<uint16_t>(n - 1).to_vector();
    return cs;
  }
  size_t covered = 0;
  // Ranges carry no count of their own and are read until the glyphs are covered. With n = 10, a
  // range with n_left 8 covers 9 glyphs and ends the loop; the last range may reach past n.
  while (covered < n - 1) {
    charset_range r;
    r.first = c.u16();
    r.n_left = cs.format == 1 ? c.u8() : c.u16();
    cs.ranges.push_back(r);
    covered += static_cast<size_t>(r.n_left) + 1;
  }
  return cs;
}

custom_encoding parse_encoding(read_cursor& c) {
  custom_encoding e;
  e.format = c.u8();
  c.check(e.format <= 1);  // supplements (0x80) are not taken
  uint8_t count = c.u8();
  if (e.format == 0) {
    e.codes = c.array<uint8_t>(count).to_vector();
  } else {
    for (uint8_t i = 0; i < count; ++i) {
      encoding_range r;
      r.first = c.u8();
      r.n_left = c.u8();
      e.ranges.push_back(r);
    }
  }
  return e;
}

fd_select parse_fd_select(read_cursor& c, size_t n) {
  fd_select s;
  s.format = c.u8();
  if (s.format == 0) {
    s.glyph_font_dict_indices = c.array<uint8_t>(n).to_vector();
    return s;
  }
  c.check(s.format == 3);
  uint16_t count = c.u16();
  // Three bytes to a range: the first glyph as a big-endian pair, then the font dictionary index.
  // The sentinel read after them is where the last range ends.
  auto bytes = c.bytes(3u * count);
  for (uint16_t i = 0; i < count; ++i)
    s.ranges.push_back({binary::be16(&bytes[3u * i]), bytes[3u * i + 2]});
  s.sentinel = c.u16();
  return s;
}

charset read_font_charset(const read_scope& table, const cff_dict& top, size_t glyphs) {
  // Without a charset entry the value is 0. Values 0 to 2 name predefined charsets and are not
  // positions; from 3 on it is an offset into the table.
  int32_t v = offset_operand(top, ops::charset).value_or(0);
  if (v == 0) return iso_adobe_charset{};
  if (v == 1) return expert_charset{};
  if (v == 2) return expert_subset_charset{};
  read_cursor c = table.offset(static_cast<size_t>(v)).cursor();
  return parse_charset(c, glyphs);
}

cid_font_data read_cid_data(const read_scope& table, const cff_dict& top, size_t glyphs) {
  cid_font_data d;
  auto fd_array = offset_operand(top, ops::fd_array);
  if (!fd_array) fail(read_error::missing_value);
  read_cursor ac = table.offset(static_cast<size_t>(*fd_array)).cursor();
  d.fd_array = parse_index(ac);
  auto select = offset_operand(top, ops::fd_select);
  if (!select) fail(read_error::missing_value);
  read_cursor sc = table.offset(static_cast<size_t>(*select)).cursor();
  d.fd_select = parse_fd_select(sc, glyphs);
  // A Font DICT index beyond the FDArray would send a glyph to a Private
  // DICT that does not exist.
  for (uint8_t fd : d.fd_select.glyph_font_dict_indices)
    if (fd >= d.fd_array.count) fail(read_error::bad_index);
  for (const auto& r : d.fd_select.ranges)
    if (r.fd >= d.fd_array.count) fail(read_error::bad_index);
  // Both vectors gain one element per font dictionary, even one without subroutines, so the index
  // fd_select_font_dict_index gives fits either.
  for (size_t i = 0; i < d.fd_array.count; ++i) {
    cff_dict font_dict = parse_dict(*d.fd_array.object(i));
    private_data p = parse_private(table, font_dict);
    d.private_dicts.push_back(std::move(p.dict));
    d.local_subrs.push_back(std::move(p.subrs));
  }
  return d;
}

cff_table parse_cff(const read_scope& table) {
  read_cursor c = table.cursor();
  cff_table t;
  t.header = parse_header(c);
  // Each index starts where the one before ended, so these four reads cannot change places.
  t.name_index = parse_index(c);
  cff_index top_dicts = parse_index(c);
  t.string_index.v = parse_index(c);
  t.global_subr_index = parse_index(c);
  for (size_t i = 0; i < t.name_index.count; ++i) {
    if (i >= top_dicts.count) fail(read_error::bad_index);
    cff_font f;
    f.top_dict = parse_dict(*top_dicts.object(i));
    auto cs = offset_operand(f.top_dict, ops::char_strings);
    if (!cs) fail(read_error::missing_value);
    read_cursor cc = table.offset(static_cast<size_t>(*cs)).cursor();
    f.char_strings.v = parse_index(cc);
    if (f.top_dict.entries.empty()) fail(read_error::missing_value);
    op first = f.top_dict.entries.front().oper;
    if (first == ops::synthetic_base) fail(read_error::not_implemented);
    size_t glyphs = f.char_strings.len();
    if (first == ops::ros) {
      f.kind = read_cid_data(table, f.top_dict, glyphs);
    } else {
      private_data p = parse_private(table, f.top_dict);
      name_keyed_font_data nk;
      nk.private_dict = std::move(p.dict);
      nk.local_subrs = std::move(p.subrs);
      int32_t e = offset_operand(f.top_dict, ops::encoding).value_or(0);
      if (e == 0) {
        nk.encoding = standard_encoding{};
      } else if (e == 1) {
        nk.encoding = expert_encoding{};
      } else {
        if (static_cast<size_t>(e) >= table.size()) fail(read_error::bad_eof);
        read_cursor ec = table.offset(static_cast<size_t>(e)).cursor();
        nk.encoding = parse_encoding(ec);
      }
      f.kind = std::move(nk);
    }
    f.charset = read_font_charset(table, f.top_dict, glyphs);
    t.fonts.push_back(std::move(f));
  }
  return t;
}

}  // namespace

read_result<cff_table> read_cff(read_scope table) {
  // Offsets count from the table's first byte, whatever its place in the file.
  read_scope own(table.data());
  return catch_read([&] { return parse_cff(own); });
}

read_result<header> read_header(read_cursor& c) { return catch_read([&] { return parse_header(c); }); }
read_result<cff_index> read_index(read_cursor& c) { return catch_read([&] { return parse_index(c); }); }
read_result<cff_dict> read_dict(std::span<const uint8_t> bytes) {
  return catch_read([&] { return parse_dict(bytes); });
}

read_result<cff_dict> read_dict_at(const index_store& index, size_t i) {
  auto o = index.object(i);
  if (!o) return read_error::bad_index;
  return read_dict(*o);
}

// An escaped operator is the escape byte and the second byte as one number: 0x0C07 is 12 then 7. A
// bare 12 is refused, being only the escape.
read_result<op> operator_from_code(uint16_t code) {
  if (code <= 21 && code != 12) return static_cast<op>(code);
  if (code >= 0x0C00 && code <= 0x0CFF && valid_escaped(static_cast<uint8_t>(code - 0x0C00))) return static_cast<op>(code);
  return read_error::bad_value;
}

// Marks operands that are positions in the file, changing the kind and leaving the value. Other
// operand counts or kinds pass through unmarked, for the readers to refuse.
void integer_to_offset(op oper, std::vector<operand>& v) {
  auto is_int = [](const operand& o) { return o.kind == operand_kind::integer; };
  switch (oper) {
    case ops::charset:
    case ops::char_strings:
    case ops::subrs:
    case ops::fd_array:
    case ops::fd_select:
      if (v.size() == 1 && is_int(v[0])) v[0].kind = operand_kind::offset;
      break;
    case ops::encoding:
      // 0 and 1 name predefined encodings, not positions.
      if (v.size() == 1 && is_int(v[0]) && v[0].value >= 2) v[0].kind = operand_kind::offset;
      break;
    case ops::private_:
      if (v.size() == 2 && is_int(v[0]) && is_int(v[1])) v[0].kind = v[1].kind = operand_kind::offset;
      break;
    default:
      break;
  }
}

// With a repeated operator the first entry wins. The pointer reaches into d and is lost when its
// entries change.
const std::vector<operand>* dict_get(const cff_dict& d, op oper) {
  for (const auto& e : d.entries)
    if (e.oper == oper) return &e.operands;
  return nullptr;
}

namespace {

operand real_bytes(std::initializer_list<uint8_t> b) { return {operand_kind::real, 0, std::vector<uint8_t>(b)}; }

struct defaults {
  std::vector<std::pair<op, std::vector<operand>>> top, private_;
};

const defaults& the_defaults() {
  // Built once on first use; C++ makes the initialisation safe across threads.
  static const defaults d = [] {
    defaults x;
    auto zero = std::vector<operand>{operand::integer(0)};
    for (op o : {ops::is_fixed_pitch, ops::italic_angle, ops::paint_type, ops::stroke_width, ops::cid_font_version,
                 ops::cid_font_revision, ops::cid_font_type})
      x.top.push_back({o, zero});
    x.top.push_back({ops::underline_position, {operand::integer(-100)}});
    x.top.push_back({ops::underline_thickness, {operand::integer(50)}});
    x.top.push_back({ops::charstring_type, {operand::integer(2)}});
    operand milli = real_bytes({0x0A, 0x00, 0x1F});
    x.top.push_back({ops::font_matrix, {milli, operand::integer(0), operand::integer(0), milli, operand::integer(0),
                                        operand::integer(0)}});
    x.top.push_back({ops::font_bbox, {operand::integer(0), operand::integer(0), operand::integer(0), operand::integer(0)}});
    x.top.push_back({ops::charset, {operand::offset(0)}});
    x.top.push_back({ops::encoding, {operand::offset(0)}});
    x.top.push_back({ops::cid_count, {operand::integer(8720)}});
    for (op o : {ops::default_width_x, ops::nominal_width_x, ops::force_bold, ops::language_group,
                 ops::initial_random_seed, ops::stroke_width})
      x.private_.push_back({o, zero});
    x.private_.push_back({ops::blue_scale, {real_bytes({0x0A, 0x03, 0x96, 0x25, 0xFF})}});
    x.private_.push_back({ops::blue_shift, {operand::integer(7)}});
    x.private_.push_back({ops::blue_fuzz, {operand::integer(1)}});
    x.private_.push_back({ops::expansion_factor, {real_bytes({0x0A, 0x06, 0xFF})}});
    return x;
  }();
  return d;
}

// Null means the operator has no default, which is different from a default of 0. The pointers
// reach into the static tables, so callers need not copy the operands.
const std::vector<operand>* find_default(const std::vector<std::pair<op, std::vector<operand>>>& list, op oper) {
  for (const auto& [o, v] : list)
    if (o == oper) return &v;
  return nullptr;
}

}  // namespace

const std::vector<operand>* top_dict_default(op oper) { return find_default(the_defaults().top, oper); }
const std::vector<operand>* font_dict_default(op) { return nullptr; }
const std::vector<operand>* private_dict_default(op oper) { return find_default(the_defaults().private_, oper); }

const std::vector<operand>* dict_default(dict_default_kind kind, op oper) {
  switch (kind) {
    case dict_default_kind::top: return top_dict_default(oper);
    case dict_default_kind::font: return font_dict_default(oper);
    case dict_default_kind::private_: return private_dict_default(oper);
  }
  return nullptr;
}

read_result<std::string> read_string(const cff_table& t, size_t sid) {
  if (auto s = standard_string(sid)) return std::string(*s);
  // Standard strings take ids 0 to 390, so the font's own start at 391: id 400 is entry 9.
  auto o = t.string_index.object(sid - 391);
  if (!o) return read_error::bad_index;
  std::string s(o->begin(), o->end());
  if (!utf8::is_valid(s)) return read_error::bad_value;
  return s;
}

read_result<custom_charset> read_charset(read_cursor& c, size_t glyph_count) {
  return catch_read([&] { return parse_charset(c, glyph_count); });
}
read_result<custom_encoding> read_encoding(read_cursor& c) { return catch_read([&] { return parse_encoding(c); }); }
read_result<fd_select> read_fd_select(read_cursor& c, size_t glyph_count) {
  return catch_read([&] { return parse_fd_select(c, glyph_count); });
}

std::optional<uint16_t> charset_sid_for_glyph(const charset& cs, size_t g) {
  if (std::holds_alternative<iso_adobe_charset>(cs)) {
    if (g <= 228) return static_cast<uint16_t>(g);
    return std::nullopt;
  }
  if (std::holds_alternative<expert_charset>(cs)) return expert_charset_sid(g);
  if (std::holds_alternative<expert_subset_charset>(cs)) return expert_subset_charset_sid(g);
  const auto& c = std::get<custom_charset>(cs);
  if (g == 0) return 0;
  if (c.format == 0) {
    if (g - 1 < c.sids.size()) return c.sids[g - 1];
    return std::nullopt;
  }
  size_t covered = 0;
  for (const auto& r : c.ranges) {
    // covered counts the glyphs after glyph 0 in earlier ranges. With ranges 10 (n_left 2) and 50
    // (n_left 4), glyph 5 skips the first, which holds glyphs 1 to 3, and gets 50 + (5 - 3 - 1) =
    // 51.
    if (covered + r.n_left + 1 >= g) {
      size_t sid = r.first + (g - covered - 1);
      if (sid > 0xFFFF) return std::nullopt;
      return static_cast<uint16_t>(sid);
    }
    covered += static_cast<size_t>(r.n_left) + 1;
  }
  return std::nullopt;
}

std::optional<uint16_t> charset_glyph_for_sid(const charset& cs, uint16_t sid) {
  if (sid == 0) return 0;
  const auto* c = std::get_if<custom_charset>(&cs);
  if (!c) return std::nullopt;
  if (c->format == 0) {
    for (size_t j = 0; j < c->sids.size(); ++j)
      if (c->sids[j] == sid) {
        if (j + 1 > 0xFFFF) return std::nullopt;
        return static_cast<uint16_t>(j + 1);
      }
    return std::nullopt;
  }
  // d is the glyph at the start of the current range, beginning at 1 as glyph 0 is not stored.
  // With ranges 10 (n_left 2) and 50 (n_left 4), id 51 gives 4 + 1 = 5, the reverse of
  // charset_sid_for_glyph.
  size_t d = 1;
  for (const auto& r : c->ranges) {
    if (r.first <= sid && sid <= static_cast<uint32_t>(r.first) + r.n_left) {
      size_t g = d + (sid - r.first);
      if (g > 0xFFFF) return std::nullopt;
      return static_cast<uint16_t>(g);
    }
    d += static_cast<size_t>(r.n_left) + 1;
  }
  return std::nullopt;
}

std::vector<uint16_t> charset_iter(const custom_charset& cs) {
  std::vector<uint16_t> out{0};
  if (cs.format == 0) {
    out.insert(out.end(), cs.sids.begin(), cs.sids.end());
    return out;
  }
  // The counter has 32 bits because a 16-bit one would wrap after 0xFFFF and keep a range ending
  // there going without end. The list may run longer than the glyph count when the last range
  // reaches past it.
  for (const auto& r : cs.ranges)
    for (uint32_t s = r.first; s <= static_cast<uint32_t>(r.first) + r.n_left && s <= 0xFFFF; ++s)
      out.push_back(static_cast<uint16_t>(s));
  return out;
}

std::optional<uint8_t> fd_select_font_dict_index(const fd_select& s, size_t g) {
  if (s.format == 0) {
    if (g < s.glyph_font_dict_indices.size()) return s.glyph_font_dict_indices[g];
    return std::nullopt;
  }
  for (size_t k = 0; k < s.ranges.size(); ++k) {
    // A range ends where the next begins, and the last at the sentinel. With ranges starting at 0
    // and 40 and a sentinel of 100, glyph 39 takes the first, 40 the second, and 100 finds none.
    size_t end = k + 1 < s.ranges.size() ? s.ranges[k + 1].first : s.sentinel;
    if (s.ranges[k].first <= g && g < end) return s.ranges[k].fd;
  }
  return std::nullopt;
}

}  // namespace zelvar::glyphery::cff
