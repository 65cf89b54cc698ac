#pragma once
// The sfnt container: the offset table of one font, or the TTC header of a
// collection whose fonts may share tables. Tables are handed out as windows on
// the file, never copied; lookups by tag scan in file order and the first
// match wins. Stored checksums are kept but never verified.
//
// table_source is the one interface through which the rest of the library
// asks for a font's tables whatever the container (sfnt, WOFF, WOFF2).
#include <cstdint>
#include <optional>
#include <variant>

#include "fonts/glyphery/read.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::glyphery {

class table_source {
 public:
  virtual ~table_source() = default;
  // The table's bytes, none when the font has no such table, or a read error.
  virtual binary::read_result<std::optional<binary::table_data>> table_bytes(tag::tag t) const = 0;
  virtual bool has_table(tag::tag t) const = 0;
  // Like table_bytes, with an absent table as missing_value.
  binary::read_result<binary::table_data> required_table_bytes(tag::tag t) const;
};

}  // namespace zelvar::glyphery

namespace zelvar::glyphery::sfnt {

constexpr uint32_t truetype_version = 0x00010000;
constexpr uint32_t cff_version = tag::make("OTTO");
constexpr uint32_t collection_tag = tag::make("ttcf");

struct table_record {
  uint32_t table_tag = 0;
  uint32_t checksum = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  static constexpr size_t size = 16;
  static table_record decode(const uint8_t* p) {
    return {binary::be32(p), binary::be32(p + 4), binary::be32(p + 8), binary::be32(p + 12)};
  }
  // The table's window within the file: bad_offset at or past the end, bad_eof over it.
  binary::read_result<binary::read_scope> window(const binary::read_scope& file) const {
    return file.offset_length(offset, length);
  }
};

struct offset_table {
  uint32_t sfnt_version = 0;
  uint16_t num_tables = 0;
  uint16_t search_range = 0;
  uint16_t entry_selector = 0;
  uint16_t range_shift = 0;
  binary::read_array<table_record> table_records;

  std::optional<table_record> find_table_record(tag::tag t) const;
  bool has_table(tag::tag t) const { return find_table_record(t).has_value(); }
  binary::read_result<std::optional<binary::read_scope>> table_window(
      tag::tag t, const binary::read_scope& file) const;
};

struct ttc_header {
  uint16_t major_version = 0;
  uint16_t minor_version = 0;
  uint32_t num_fonts = 0;
  binary::read_array<uint32_t> offset_tables;
};

// The tables of one font of a file: the file's window and that font's offset table.
class sfnt_table_source : public table_source {
 public:
  sfnt_table_source(binary::read_scope file, offset_table table) : file_(file), table_(table) {}
  binary::read_result<std::optional<binary::table_data>> table_bytes(tag::tag t) const override;
  bool has_table(tag::tag t) const override { return table_.has_table(t); }
  size_t num_tables() const { return table_.num_tables; }
  const offset_table& table() const { return table_; }
  const binary::read_scope& file() const { return file_; }

 private:
  binary::read_scope file_;
  offset_table table_;
};

struct sfnt_file {
  binary::read_scope scope;
  std::variant<offset_table, ttc_header> font;

  // 1 for a single font, num_fonts for a collection.
  size_t font_count() const;
  // A single font's own table whatever the index; bad_index past a collection.
  binary::read_result<offset_table> font_offset_table(size_t index) const;
  binary::read_result<sfnt_table_source> table_source(size_t index) const;
};

binary::read_result<sfnt_file> read_sfnt_file(binary::read_cursor& c);
binary::read_result<offset_table> read_offset_table(binary::read_cursor& c);
binary::read_result<ttc_header> read_ttc_header(binary::read_cursor& c);

// Throwing forms for readers.
offset_table parse_offset_table(binary::read_cursor& c);

}  // namespace zelvar::glyphery::sfnt
