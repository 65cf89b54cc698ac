#pragma once
// A font source: the tables of one font before a font object is made of
// them. Either an in-memory set (every table of the chosen face copied once
// when the source is made, plus the whole file when it was a plain sfnt
// file) or an external provider that hands out one table at a time and can
// build a whole file (the installed-font source). A source is consumed by
// font_new; its provider is finished once when the source goes.
//
// The font-file library reads a source through table_source: an in-memory
// table is lent for the source's lifetime, a provider's table is a fresh
// copy. has_table counts a provider's empty table as absent.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "fonts/glyphery/sfnt.h"

namespace zelvar::fontcode {

// What the host's font service offers for one face.
class external_provider {
 public:
  virtual ~external_provider() = default;
  // 0 when the table exists: with dest null and length 0 the table's length
  // is stored; otherwise the bytes copied and length set to their count.
  // Nonzero when the table is absent (or the destination too small).
  virtual int table_query(uint32_t tag, uint8_t* dest, size_t& length) = 0;
  // 0 with the complete font file.
  virtual int whole_file(bytes::bytes& out) = 0;
  // Called once before the provider is dropped.
  virtual void finish() = 0;
};

class font_source final : public glyphery::table_source {
 public:
  using table_map = std::unordered_map<uint32_t, glyphery::binary::table_data>;
  font_source(std::optional<bytes::bytes> file_bytes, table_map tables);
  explicit font_source(std::unique_ptr<external_provider> provider);
  ~font_source() override;
  font_source(const font_source&) = delete;
  font_source& operator=(const font_source&) = delete;

  glyphery::binary::read_result<std::optional<glyphery::binary::table_data>> table_bytes(
      glyphery::tag::tag t) const override;
  bool has_table(glyphery::tag::tag t) const override;

  // The bridge's table query: see external_provider::table_query.
  int query(uint32_t tag, uint8_t* dest, size_t& length) const;
  // 0 with the whole font file: the kept file, the provider's, or one
  // rebuilt from the tables.
  int whole_file(bytes::bytes& out) const;
  bool is_provider() const { return provider_ != nullptr; }

 private:
  std::optional<bytes::bytes> file_bytes_;
  table_map tables_;
  std::unique_ptr<external_provider> provider_;
};

// The tables of face `index` of font-file bytes (sfnt, collection, WOFF,
// WOFF2); none for an unknown format, a face past a collection's count or
// a table outside the file.
std::unique_ptr<font_source> font_tables_new(std::span<const uint8_t> file, uint32_t index);
// The faces of a file (1 for a single font or WOFF); 0 when it cannot be read.
uint32_t font_count(std::span<const uint8_t> file);

// A provider seen through the list of tags it reports: a tag not listed has
// no table; a listed one the provider cannot give is missing_value.
class tag_list_view final : public glyphery::table_source {
 public:
  tag_list_view(external_provider& provider, std::vector<uint32_t> tags)
      : provider_(provider), tags_(std::move(tags)) {}
  glyphery::binary::read_result<std::optional<glyphery::binary::table_data>> table_bytes(
      glyphery::tag::tag t) const override;
  bool has_table(glyphery::tag::tag t) const override;
  const std::vector<uint32_t>& tags() const { return tags_; }

 private:
  external_provider& provider_;
  std::vector<uint32_t> tags_;
};

// The complete font file of the view's tables; none when the writer fails.
std::optional<bytes::bytes> whole_file_of(const tag_list_view& view);

}  // namespace zelvar::fontcode
