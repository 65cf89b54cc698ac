/*
 * Gives font tables by tag from one of two backings: a map filled once from font-file bytes, or a
 * host provider asked on each request. font_tables_new recognises the container, picks the face
 * and fills the map; a source built on a provider leaves the map empty, so the read methods test
 * provider_ first. Absence is a successful read holding an empty optional, kept apart from a read
 * error. Failures while the map is being built end up in b::catch_read, and the caller sees only a
 * null source.
 */
#include "fonts/fontcode/font_source.h"

#include <algorithm>

#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/font.h"
#include "fonts/subset/subset.h"

namespace zelvar::fontcode {

namespace b = glyphery::binary;
using b::read_error;
using b::table_data;

font_source::font_source(std::optional<bytes::bytes> file_bytes, table_map tables)
    : file_bytes_(std::move(file_bytes)), tables_(std::move(tables)) {}

font_source::font_source(std::unique_ptr<external_provider> provider) : provider_(std::move(provider)) {}

// The body runs before members are destroyed, so the provider is still alive when finish is
// called. An in-memory source has none to finish.
font_source::~font_source() {
  if (provider_) provider_->finish();
}

namespace {

// A provider's table as a fresh copy: its length first, then its bytes.
b::read_result<std::optional<table_data>> provider_table(external_provider& p, uint32_t tag) {
  size_t length = 0;
  if (p.table_query(tag, nullptr, length) != 0) return std::optional<table_data>();
  std::vector<uint8_t> buffer(length);
  // Goes in as the buffer's capacity and comes back as the count written, apart from length so
  // that the two can be compared below.
  size_t got = length;
  // An empty table skips the second query: an empty vector's data() may be null, which would ask
  // for the length again. The result is then a present table of zero bytes.
  if (length > 0 && p.table_query(tag, buffer.data(), got) != 0) return std::optional<table_data>();
  // The two answers may differ. If 100 bytes were announced and 80 delivered, the copy shrinks to
  // 80; a reported 120 still leaves 100.
  buffer.resize(std::min(got, length));
  return std::optional<table_data>(table_data::owned(std::move(buffer)));
}

}  // namespace

b::read_result<std::optional<table_data>> font_source::table_bytes(glyphery::tag::tag t) const {
  if (provider_) return provider_table(*provider_, t);
  auto it = tables_.find(t);
  if (it == tables_.end()) return std::optional<table_data>();
  return std::optional<table_data>(it->second);
}

bool font_source::has_table(glyphery::tag::tag t) const {
  if (provider_) {
    size_t length = 0;
    return provider_->table_query(t, nullptr, length) == 0 && length > 0;
  }
  // Presence in the map is enough here, so an in-memory table of zero bytes counts as present,
  // unlike a provider's.
  return tables_.count(t) != 0;
}

int font_source::query(uint32_t tag, uint8_t* dest, size_t& length) const {
  if (provider_) return provider_->table_query(tag, dest, length);
  auto it = tables_.find(tag);
  if (it == tables_.end()) return 1;
  size_t size = it->second.bytes.size();
  if (dest == nullptr) {
    length = size;
    return 0;
  }
  // A destination too small gets nothing: a truncated table is no table.
  if (length < size) return 1;
  // Until here length was the caller's capacity. A 54-byte table asked for with length 40 has
  // already returned 1, with dest and length untouched.
  std::copy(it->second.bytes.begin(), it->second.bytes.end(), dest);
  length = size;
  return 0;
}

int font_source::whole_file(bytes::bytes& out) const {
  if (provider_) return provider_->whole_file(out);
  if (file_bytes_) {
    out = *file_bytes_;
    return 0;
  }
  // Reached when no file was kept: a face of a collection, WOFF or WOFF2.
  std::vector<uint32_t> tags;
  tags.reserve(tables_.size());
  for (const auto& [tag, data] : tables_) tags.push_back(tag);
  // An unordered_map has no fixed iteration order; sorting gives the writer the same ascending tag
  // list for the same set of tables.
  std::sort(tags.begin(), tags.end());
  auto file = glyphery::subset::whole_font(*this, tags);
  if (!file) return 1;
  out = collector_bytes(*file);
  return 0;
}

namespace {

font_source::table_map copy_tables(const glyphery::table_source& from, std::span<const uint32_t> tags) {
  font_source::table_map tables;
  for (uint32_t tag : tags) {
    auto t = from.table_bytes(tag);
    // One unreadable table abandons the whole copy, while an absent one is merely skipped below.
    if (!t) b::fail(t.error());
    if (!*t) continue;
    // Owned copies: the source must not depend on the caller's bytes.
    tables[tag] = table_data::owned(std::vector<uint8_t>((*t)->bytes.begin(), (*t)->bytes.end()));
  }
  return tables;
}

// The tables of one sfnt face: a record whose range lies outside the file
// fails the whole read; of two records with one tag the later wins.
font_source::table_map sfnt_tables(const b::read_scope& file, const glyphery::sfnt::offset_table& t) {
  font_source::table_map tables;
  for (auto r : t.table_records) {
    // The window is taken from the whole file, not from the face's own directory, so callers must
    // pass the full file scope even for a collection face.
    b::read_scope w = r.window(file).take();
    tables[r.table_tag] = table_data::owned(std::vector<uint8_t>(w.data().begin(), w.data().end()));
  }
  return tables;
}

}  // namespace

std::unique_ptr<font_source> font_tables_new(std::span<const uint8_t> file, uint32_t index) {
  struct parts {
    std::optional<bytes::bytes> file;
    font_source::table_map tables;
  };
  auto made = b::catch_read([&]() -> parts {
    b::read_scope scope(file);
    auto data = glyphery::font::read_font_data(scope).take();
    if (auto* s = std::get_if<glyphery::sfnt::sfnt_file>(&data)) {
      // A single font ignores the face index and keeps its file.
      if (const auto* single = std::get_if<glyphery::sfnt::offset_table>(&s->font))
        return {collector_bytes(file), sfnt_tables(scope, *single)};
      // The file holds other faces too, so it is not kept; whole_file rebuilds one from this
      // face's tables.
      return {std::nullopt, sfnt_tables(scope, s->font_offset_table(index).take())};
    }
    if (auto* w = std::get_if<glyphery::woff::woff_font>(&data)) {
      std::vector<uint32_t> tags;
      // WOFF holds one font, so the face index plays no part. A repeated tag is only copied again
      // to the same key.
      for (auto e : w->table_directory) tags.push_back(e.tag);
      return {std::nullopt, copy_tables(*w, tags)};
    }
    auto provider = glyphery::woff2::new_table_provider(std::get<glyphery::woff2::woff2_font>(data), index);
    if (!provider) {
      // This error type is wider than read_error, the kind passed to b::fail; whatever is not a
      // read_error becomes bad_value.
      auto e = provider.error();
      const auto* r = std::get_if<read_error>(&e.e);
      b::fail(r ? *r : read_error::bad_value);
    }
    return {std::nullopt, font_source::table_map(provider->tables.begin(), provider->tables.end())};
  });
  if (!made) return nullptr;
  return std::make_unique<font_source>(std::move(made->file), std::move(made->tables));
}

uint32_t font_count(std::span<const uint8_t> file) {
  auto data = glyphery::font::read_font_data(b::read_scope(file));
  if (!data) return 0;
  size_t n = glyphery::font::font_count(*data);
  // Clamped before narrowing, so a count beyond 32 bits saturates instead of wrapping to a small
  // number.
  return static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
}

b::read_result<std::optional<table_data>> tag_list_view::table_bytes(glyphery::tag::tag t) const {
  if (std::find(tags_.begin(), tags_.end(), t) == tags_.end()) return std::optional<table_data>();
  auto r = provider_table(provider_, t);
  // Absence and read failure merge here: a listed tag is a promise, and an empty optional would
  // pass for a table the font never had.
  if (!r || !*r) return read_error::missing_value;
  return r;
}

// Answers from the list without asking the provider, so it can be true for a tag whose table_bytes
// then fails.
bool tag_list_view::has_table(glyphery::tag::tag t) const {
  return std::find(tags_.begin(), tags_.end(), t) != tags_.end();
}

std::optional<bytes::bytes> whole_file_of(const tag_list_view& view) {
  auto file = glyphery::subset::whole_font(view, view.tags());
  if (!file) return std::nullopt;
  return collector_bytes(*file);
}

}  // namespace zelvar::fontcode
