#pragma once
// WOFF2 fonts and collections. The Brotli stream is decompressed once when the
// file is read, to at most the total its directory describes (and a fixed
// cap); a table provider for one font then copies that font's tables, with
// glyf, loca and hmtx rebuilt from their transformed forms, so the provider
// no longer depends on the file.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/read.h"
#include "fonts/glyphery/sfnt.h"
#include "fonts/glyphery/write.h"

namespace zelvar::glyphery::woff2 {

// The decompressed data of one file may not exceed this, whatever its
// directory says.
constexpr size_t decompressed_cap = 256u << 20;

struct woff2_header {
  uint32_t flavor = 0;
  uint32_t length = 0;
  uint16_t num_tables = 0;
  uint32_t total_sfnt_size = 0;
  uint32_t total_compressed_size = 0;
  uint16_t major_version = 0, minor_version = 0;
  uint32_t meta_offset = 0, meta_length = 0, meta_orig_length = 0, priv_offset = 0, priv_length = 0;
};

struct table_directory_entry {
  uint32_t tag = 0;
  size_t offset = 0;  // in the decompressed data
  uint32_t orig_length = 0;
  std::optional<uint32_t> transform_length;
};

struct font_entry {
  uint32_t flavor = 0;
  std::vector<uint16_t> table_indices;
};

struct collection_directory {
  uint32_t version = 0;
  std::vector<font_entry> entries;
};

struct woff2_font {
  binary::read_scope scope;
  woff2_header header;
  std::vector<table_directory_entry> table_directory;
  std::optional<collection_directory> collection;
  std::shared_ptr<const std::vector<uint8_t>> data;

  size_t font_count() const { return collection ? collection->entries.size() : 1; }
  binary::read_scope table_data_scope() const { return binary::read_scope(*data); }
};

binary::read_result<woff2_font> read_woff2_font(binary::read_scope file);
binary::read_result<uint32_t> read_u32_base128(binary::read_cursor& c);
binary::read_result<uint16_t> read_u16_255(binary::read_cursor& c);
uint32_t parse_u32_base128(binary::read_cursor& c);
uint16_t parse_u16_255(binary::read_cursor& c);

std::optional<table_directory_entry> find_table_entry(const woff2_font& f, uint32_t tag, size_t index);
binary::read_result<binary::read_scope> entry_table_data(const table_directory_entry& e,
                                                         const binary::read_scope& data);
binary::read_result<std::optional<std::vector<uint8_t>>> extended_metadata(const woff2_font& f);

class woff2_table_provider : public table_source {
 public:
  binary::read_result<std::optional<binary::table_data>> table_bytes(tag::tag t) const override;
  bool has_table(tag::tag t) const override { return tables.count(t) != 0; }
  std::map<uint32_t, binary::table_data> tables;
};

// bad_index for an index past the fonts of a collection (a single font
// ignores the index).
binary::read_write_result<woff2_table_provider> new_table_provider(const woff2_font& f, size_t index);

// The transformed glyf streams decoded into glyph records.
binary::read_result<tables::glyf::glyf_table> read_woff2_glyf(binary::read_scope transformed);

}  // namespace zelvar::glyphery::woff2
