#include "fonts/cff/subset.h"

#include "base/abort.h"
#include "fonts/cff/write.h"

namespace zelvar::glyphery::cff::subset {

using binary::read_error;
using binary::read_result;

namespace {

size_t find_or_push_string(index_store& strings, std::string_view s) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  if (auto at = index_store_find(strings, bytes)) return *at;
  return index_store_push(strings, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The code a custom encoding gives a glyph, if any.
std::optional<uint8_t> encoding_code(const custom_encoding& e, size_t glyph) {
  if (glyph == 0) return std::nullopt;
  if (e.format == 0) {
    if (glyph - 1 < e.codes.size()) return e.codes[glyph - 1];
    return std::nullopt;
  }
  size_t covered = 0;
  for (const auto& r : e.ranges) {
    if (glyph <= covered + r.n_left + 1) return static_cast<uint8_t>(r.first + (glyph - covered - 1));
    covered += static_cast<size_t>(r.n_left) + 1;
  }
  return std::nullopt;
}

// The source's codes moved onto the new glyph ids. Codes cover glyphs 1, 2,
// ... without gaps, so they stop at the first kept glyph that had none.
custom_encoding rebuild_encoding(const custom_encoding& source, std::span<const uint16_t> glyph_ids) {
  custom_encoding e;
  e.format = 0;
  for (size_t i = 1; i < glyph_ids.size() && e.codes.size() < 255; ++i) {
    auto code = encoding_code(source, glyph_ids[i]);
    if (!code) break;
    e.codes.push_back(*code);
  }
  return e;
}

// A custom charset or encoding is found only through its Top DICT entry;
// without one readers would take the predefined ISOAdobe or Standard one.
void ensure_entry(cff_dict& top, op oper) {
  if (!dict_get(top, oper)) top.entries.push_back({oper, {operand::offset(0)}});
}

}  // namespace

read_result<charset> convert_to_cid(index_store& strings, cff_font& font) {
  if (font.is_cid_keyed()) abort::abort("assertion failed: !font.is_cid_keyed()");
  size_t adobe = 391 + find_or_push_string(strings, "Adobe");
  size_t identity = 391 + find_or_push_string(strings, "Identity");
  cff_dict font_dict;
  font_dict.entries.push_back({ops::private_, {operand::offset(0), operand::offset(0)}});
  binary::write_buffer fd_bytes;
  write_dict(fd_bytes, font_dict, dict_delta{});
  size_t n = font.char_strings.len();
  if (n >= 65536 || adobe > 0x7FFFFFFF || identity > 0x7FFFFFFF) return read_error::bad_value;

  auto& nk = std::get<name_keyed_font_data>(font.kind);
  cid_font_data cid;
  // The one Font DICT lives in owned bytes; the table keeps them alive.
  std::vector<uint8_t> dict = std::move(fd_bytes).take();
  auto owned = std::make_shared<std::vector<uint8_t>>(dict.size() + 2);
  (*owned)[0] = 1;
  (*owned)[1] = static_cast<uint8_t>(dict.size() + 1);  // the DICT is 11 bytes
  std::copy(dict.begin(), dict.end(), owned->begin() + 2);
  cid.owned_fd_array = owned;
  cid.fd_array.count = 1;
  cid.fd_array.off_size = 1;
  cid.fd_array.offsets = std::span<const uint8_t>(*owned).subspan(0, 2);
  cid.fd_array.data = std::span<const uint8_t>(*owned).subspan(2);
  cid.fd_select.format = 3;
  cid.fd_select.ranges = {{0, 0}};
  cid.fd_select.sentinel = static_cast<uint16_t>(n);
  cid.private_dicts.push_back(std::move(nk.private_dict));
  cid.local_subrs.push_back(std::move(nk.local_subrs));
  font.kind = std::move(cid);

  cff_dict& top = font.top_dict;
  top.entries.insert(top.entries.begin(),
                     {ops::ros, {operand::integer(static_cast<int32_t>(adobe)),
                                 operand::integer(static_cast<int32_t>(identity)), operand::integer(0)}});
  top.entries.push_back({ops::fd_array, {operand::offset(0)}});
  top.entries.push_back({ops::fd_select, {operand::offset(0)}});
  top.entries.push_back({ops::cid_count, {operand::integer(static_cast<int32_t>(n))}});
  dict_remove(top, ops::private_);
  dict_remove(top, ops::encoding);
  custom_charset cs;
  cs.format = 2;
  cs.ranges.push_back({1, static_cast<uint16_t>(n >= 2 ? n - 2 : 0)});
  return charset(cs);
}

read_result<cff_table> subset_cff(cff_table table, std::span<const uint16_t> glyph_ids, bool convert_large_cff_to_cid) {
  if (table.fonts.empty()) return read_error::bad_index;
  cff_font& font = table.fonts.front();
  std::vector<std::vector<uint8_t>> charstrings;
  std::vector<uint16_t> sids;
  std::vector<uint8_t> fds;
  charstrings.reserve(glyph_ids.size());
  const auto* cid = std::get_if<cid_font_data>(&font.kind);
  for (size_t place = 0; place < glyph_ids.size(); ++place) {
    uint16_t old = glyph_ids[place];
    auto cs = font.char_strings.object(old);
    if (!cs) return read_error::bad_index;
    charstrings.emplace_back(cs->begin(), cs->end());
    // The charset names new glyphs 1, 2, ... by place: a glyph 0 asked again
    // later keeps its place with SID 0, so the entries after it are not
    // shifted onto the wrong glyphs and the charset covers every glyph.
    if (place != 0) {
      auto sid = old == 0 ? std::optional<uint16_t>(0) : charset_sid_for_glyph(font.charset, old);
      if (!sid) return read_error::bad_index;
      sids.push_back(*sid);
    }
    if (cid) {
      auto fd = fd_select_font_dict_index(cid->fd_select, old);
      if (!fd) return read_error::bad_index;
      fds.push_back(*fd);
    }
  }
  font.char_strings.v = std::move(charstrings);
  if (auto* nk = std::get_if<name_keyed_font_data>(&font.kind)) {
    if (auto* enc = std::get_if<custom_encoding>(&nk->encoding)) {
      nk->encoding = rebuild_encoding(*enc, glyph_ids);
      ensure_entry(font.top_dict, ops::encoding);
    }
    if (convert_large_cff_to_cid && font.char_strings.len() >= 256) {
      auto cs = convert_to_cid(table.string_index, font);
      if (!cs) return cs.error();
      font.charset = std::move(cs).value();
      return table;
    }
    bool iso_adobe = sids.size() <= 228;
    for (size_t k = 0; iso_adobe && k < sids.size(); ++k) iso_adobe = sids[k] == k + 1;
    if (iso_adobe) {
      font.charset = iso_adobe_charset{};
    } else {
      font.charset = custom_charset{0, std::move(sids), {}};
      ensure_entry(font.top_dict, ops::charset);
    }
    return table;
  }
  auto& c = std::get<cid_font_data>(font.kind);
  c.fd_select = fd_select{0, std::move(fds), {}, 0};
  if (glyph_ids.empty()) {
    // A custom charset of a font without glyphs cannot be read back (it
    // would cover glyphs 1..-1); with nothing to name, the predefined one serves.
    font.charset = iso_adobe_charset{};
    return table;
  }
  font.charset = custom_charset{0, std::move(sids), {}};
  ensure_entry(font.top_dict, ops::charset);
  return table;
}

}  // namespace zelvar::glyphery::cff::subset
