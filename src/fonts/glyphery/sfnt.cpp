#include "fonts/glyphery/sfnt.h"

namespace zelvar::glyphery {

using binary::read_error;
using binary::read_result;

read_result<binary::table_data> table_source::required_table_bytes(tag::tag t) const {
  auto r = table_bytes(t);
  if (!r) return r.error();
  if (!*r) return read_error::missing_value;
  return std::move(**r);
}

}  // namespace zelvar::glyphery

namespace zelvar::glyphery::sfnt {

using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

std::optional<table_record> offset_table::find_table_record(tag::tag t) const {
  for (size_t i = 0; i < table_records.len(); ++i) {
    table_record r = table_records.get_item(i);
    if (r.table_tag == t) return r;
  }
  return std::nullopt;
}

read_result<std::optional<read_scope>> offset_table::table_window(tag::tag t,
                                                                  const read_scope& file) const {
  auto rec = find_table_record(t);
  if (!rec) return std::optional<read_scope>();
  auto w = rec->window(file);
  if (!w) return w.error();
  return std::optional<read_scope>(*w);
}

read_result<std::optional<binary::table_data>> sfnt_table_source::table_bytes(tag::tag t) const {
  auto w = table_.table_window(t, file_);
  if (!w) return w.error();
  if (!*w) return std::optional<binary::table_data>();
  return std::optional<binary::table_data>(binary::table_data{(*w)->data(), nullptr});
}

offset_table parse_offset_table(read_cursor& c) {
  offset_table t;
  t.sfnt_version = c.u32();
  c.check_version(t.sfnt_version == truetype_version || t.sfnt_version == cff_version);
  t.num_tables = c.u16();
  t.search_range = c.u16();
  t.entry_selector = c.u16();
  t.range_shift = c.u16();
  t.table_records = c.array<table_record>(t.num_tables);
  return t;
}

namespace {
ttc_header parse_ttc_header(read_cursor& c) {
  ttc_header h;
  c.check_version(c.tag() == collection_tag);
  h.major_version = c.u16();
  h.minor_version = c.u16();
  c.check(h.major_version == 1 || h.major_version == 2);
  h.num_fonts = c.u32();
  h.offset_tables = c.array<uint32_t>(h.num_fonts);
  return h;
}
}  // namespace

read_result<offset_table> read_offset_table(read_cursor& c) {
  return binary::catch_read([&] { return parse_offset_table(c); });
}

read_result<ttc_header> read_ttc_header(read_cursor& c) {
  return binary::catch_read([&] { return parse_ttc_header(c); });
}

read_result<sfnt_file> read_sfnt_file(read_cursor& c) {
  return binary::catch_read([&] {
    read_scope file = c.rest();
    if (c.remaining() < 4) binary::fail(read_error::bad_eof);
    uint32_t magic = binary::be32(file.data().data());
    if (magic == truetype_version || magic == cff_version)
      return sfnt_file{file, parse_offset_table(c)};
    if (magic == collection_tag) return sfnt_file{file, parse_ttc_header(c)};
    binary::fail(read_error::bad_version);
  });
}

size_t sfnt_file::font_count() const {
  if (const auto* h = std::get_if<ttc_header>(&font)) return h->num_fonts;
  return 1;
}

read_result<offset_table> sfnt_file::font_offset_table(size_t index) const {
  if (const auto* t = std::get_if<offset_table>(&font)) return *t;
  const auto& h = std::get<ttc_header>(font);
  if (index >= h.num_fonts) return read_error::bad_index;
  read_cursor c = scope.offset(h.offset_tables.get_item(index)).cursor();
  return read_offset_table(c);
}

read_result<sfnt_table_source> sfnt_file::table_source(size_t index) const {
  auto t = font_offset_table(index);
  if (!t) return t.error();
  return sfnt_table_source(scope, *t);
}

}  // namespace zelvar::glyphery::sfnt
