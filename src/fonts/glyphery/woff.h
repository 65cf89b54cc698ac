#pragma once
// WOFF 1.0 fonts as table sources: tables stored as they are are handed out
// borrowed, compressed ones are inflated on every request (to at most their
// stated original length). Opening reads the header and checks the extent of
// the directory, nothing more.
#include <cstdint>
#include <optional>
#include <string>

#include "fonts/glyphery/read.h"
#include "fonts/glyphery/sfnt.h"

namespace zelvar::glyphery::woff {

struct woff_header {
  uint32_t flavor = 0;
  uint32_t length = 0;
  uint16_t num_tables = 0;
  uint32_t total_sfnt_size = 0;
  uint16_t major_version = 0, minor_version = 0;
  uint32_t meta_offset = 0, meta_length = 0, meta_orig_length = 0;
  uint32_t priv_offset = 0, priv_length = 0;
};

struct table_directory_entry {
  uint32_t tag = 0, offset = 0, comp_length = 0, orig_length = 0, orig_checksum = 0;
  static constexpr size_t size = 20;
  static table_directory_entry decode(const uint8_t* p) {
    using binary::be32;
    return {be32(p), be32(p + 4), be32(p + 8), be32(p + 12), be32(p + 16)};
  }
  binary::read_result<binary::table_data> table_bytes(const binary::read_scope& file) const;
};

class woff_font : public table_source {
 public:
  binary::read_scope scope;
  woff_header header;
  binary::read_array<table_directory_entry> table_directory;

  binary::read_result<std::optional<binary::table_data>> table_bytes(tag::tag t) const override;
  bool has_table(tag::tag t) const override;
  // The extended metadata as UTF-8 text, or none.
  binary::read_result<std::optional<std::string>> extended_metadata() const;
};

binary::read_result<woff_font> read_woff_font(binary::read_cursor& c);

}  // namespace zelvar::glyphery::woff
