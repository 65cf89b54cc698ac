/*
 * Reads a WOFF header and table directory, then serves single tables by tag and the optional
 * metadata block. read_woff_font keeps the whole input as scope, and every later request resolves
 * its offsets against that scope, so the file bytes must outlive the font and the tables borrowed
 * from it.
 */
#include "fonts/glyphery/woff.h"

#include "base/utf8.h"
#include "fonts/glyphery/decompress.h"

namespace zelvar::glyphery::woff {

using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;
using binary::table_data;

constexpr uint32_t signature = tag::make("wOFF");

read_result<woff_font> read_woff_font(read_cursor& c) {
  return binary::catch_read([&] {
    if (c.remaining() < 4) binary::fail(read_error::bad_eof);
    woff_font f;
    // Taken before the signature is read, because table and metadata offsets count from the first
    // byte of the file.
    f.scope = c.rest();
    c.check_version(c.u32() == signature);
    woff_header& h = f.header;
    h.flavor = c.u32();
    h.length = c.u32();
    h.num_tables = c.u16();
    c.check(c.u16() == 0);
    h.total_sfnt_size = c.u32();
    h.major_version = c.u16();
    h.minor_version = c.u16();
    h.meta_offset = c.u32();
    h.meta_length = c.u32();
    h.meta_orig_length = c.u32();
    h.priv_offset = c.u32();
    h.priv_length = c.u32();
    f.table_directory = c.array<table_directory_entry>(h.num_tables);
    return f;
  });
}

read_result<table_data> table_directory_entry::table_bytes(const read_scope& file) const {
  auto stored = file.offset_length(offset, comp_length);
  if (!stored) return stored.error();
  // Equal lengths mark a table stored without compression. The null second member means that
  // nobody owns the bytes on the table's behalf.
  if (comp_length == orig_length) return table_data{stored->data(), nullptr};
  auto inflated = decompress::inflate_zlib(stored->data(), orig_length);
  if (!inflated) return inflated.error();
  return table_data::owned(std::move(*inflated));
}

// The first entry with the tag wins. A tag not in the directory gives an empty optional, while a
// bad extent or failed inflation gives an error.
read_result<std::optional<table_data>> woff_font::table_bytes(tag::tag t) const {
  for (table_directory_entry e : table_directory) {
    if (e.tag != t) continue;
    auto b = e.table_bytes(scope);
    if (!b) return b.error();
    return std::optional<table_data>(std::move(*b));
  }
  return std::optional<table_data>();
}

bool woff_font::has_table(tag::tag t) const {
  for (table_directory_entry e : table_directory)
    if (e.tag == t) return true;
  return false;
}

read_result<std::optional<std::string>> woff_font::extended_metadata() const {
  if (header.meta_offset == 0 || header.meta_length == 0) return std::optional<std::string>();
  auto stored = scope.offset_length(header.meta_offset, header.meta_length);
  if (!stored) return stored.error();
  auto inflated = decompress::inflate_zlib(stored->data(), header.meta_orig_length);
  if (!inflated) return inflated.error();
  std::string text(inflated->begin(), inflated->end());
  // Text that inflates well but is not UTF-8 is also reported as compression_error.
  if (!utf8::is_valid(text)) return read_error::compression_error;
  return std::optional<std::string>(std::move(text));
}

}  // namespace zelvar::glyphery::woff
