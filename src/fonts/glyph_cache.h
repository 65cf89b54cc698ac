#pragma once
// Small-integer keyed caches: the glyph cache of a used font (glyph index ->
// the grapheme made for it) and the code point cache, "unicache" (code
// point -> any value: a request's raw glyphs, a face's look-ups).
//
// Both are two-level tables of 256-entry pages. Nothing is allocated until
// the first write, not even the top table, so an unused cache costs one
// pointer and a text in one script a handful of pages; a job may hold a
// great many of them. Entries are never removed or replaced: a second
// insert under one key is a broken invariant of the caller, raised as
// duplicate_entry with both values. The one change: a glyph's record made
// with no text yet (own_text) takes the text of its first use that has
// one. Neither is thread-safe.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/abort.h"
#include "fonts/grapheme.h"

namespace zelvar {

template <class T>
struct duplicate_entry : abort::program_error {
  duplicate_entry(const std::string& where, T new_value, T old_value)
      : program_error(where + ": duplicate entry"), new_value(std::move(new_value)), old_value(std::move(old_value)) {}
  T new_value, old_value;
};

// Pages of 256 slots under a top table of N pages, each level made on
// first write.
template <class T, std::size_t N>
class paged_table {
 public:
  static constexpr std::uint32_t limit = N * 256;
  const T* find(std::uint32_t key) const {
    if (!top_ || key >= limit) return nullptr;
    const auto& page = (*top_)[key >> 8];
    if (!page || !(*page)[key & 0xFF]) return nullptr;
    return &*(*page)[key & 0xFF];
  }
  // The empty slot for key, made on demand; key must be below limit.
  std::optional<T>& slot(std::uint32_t key) {
    if (!top_) top_ = std::make_unique<top_table>();
    auto& page = (*top_)[key >> 8];
    if (!page) page = std::make_unique<page_type>();
    return (*page)[key & 0xFF];
  }
  std::vector<T> values() const {
    std::vector<T> out;
    if (!top_) return out;
    for (const auto& page : *top_)
      if (page)
        for (const auto& s : *page)
          if (s) out.push_back(*s);
    return out;
  }
  // Bytes held, for the benchmarks.
  std::size_t bytes() const {
    if (!top_) return sizeof(*this);
    std::size_t n = sizeof(*this) + sizeof(top_table);
    for (const auto& page : *top_)
      if (page) n += sizeof(page_type);
    return n;
  }

 private:
  using page_type = std::array<std::optional<T>, 256>;
  using top_table = std::array<std::unique_ptr<page_type>, N>;
  std::unique_ptr<top_table> top_;
};

namespace glyph_cache {

// Glyph indices 0 to 65535. Inline, so the shaping engine beneath the font
// libraries can keep its graphemes in it without linking them.
class glyph_cache {
 public:
  // An index above 65535 raises "glyph index out of range: " and the index.
  const ::zelvar::fonts::grapheme* lookup(std::uint32_t index) const {
    check_index(index);
    return table_.find(index);
  }
  void insert(std::uint32_t index, ::zelvar::fonts::grapheme g) {
    check_index(index);
    auto& s = table_.slot(index);
    if (s) throw duplicate_entry<::zelvar::fonts::grapheme>("glyph_cache.insert", std::move(g), *s);
    s = std::move(g);
  }
  // The record under index, when it gives no text yet, now giving
  // `unicodes` (mapped from `origin`, 0 for none); nullptr, and nothing
  // changed, for any other record or none. Uses already holding the old
  // record keep it, and with it their own text.
  const ::zelvar::fonts::grapheme* give_text(std::uint32_t index, const std::u32string& unicodes, char32_t origin) {
    check_index(index);
    const auto* found = table_.find(index);
    if (!found || !found->base_glyph || !found->base_glyph->own_text) return nullptr;
    auto& s = table_.slot(index);
    auto record = std::make_shared<::zelvar::fonts::shaped_glyph>(*s->base_glyph);
    record->unicodes = unicodes;
    record->origin = origin;
    record->own_text = false;
    s->base_glyph = std::move(record);
    return &*s;
  }
  // Every grapheme, in increasing glyph index order.
  std::vector<::zelvar::fonts::grapheme> to_list() const { return table_.values(); }
  std::size_t bytes() const { return table_.bytes(); }

 private:
  static void check_index(std::uint32_t index) {
    if (index > 0xFFFF) abort::abort("glyph index out of range: " + std::to_string(index));
  }
  paged_table<::zelvar::fonts::grapheme, 256> table_;
};

}  // namespace glyph_cache

namespace unicache {

// Keys 0 to 0x2FFFF (planes 0 to 2); every other key, a code point with a
// variation flag among them, is never stored and always misses.
template <class T>
class unicache {
 public:
  static constexpr std::uint32_t limit = 0x30000;
  const T* lookup(std::uint32_t key) const { return table_.find(key); }
  void insert(std::uint32_t key, T value) {
    if (key >= limit) return;
    auto& s = table_.slot(key);
    if (s) throw duplicate_entry<T>("unicache.insert", std::move(value), *s);
    s = std::move(value);
    ++size_;
  }
  // Entries held, and bytes held, for tests and benchmarks.
  std::size_t size() const { return size_; }
  std::size_t bytes() const { return table_.bytes(); }

 private:
  paged_table<T, 768> table_;
  std::size_t size_ = 0;
};

}  // namespace unicache

}  // namespace zelvar
