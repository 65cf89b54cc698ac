#pragma once
// Font bytes made by hand for the tests: big-endian fields appended in order,
// and sfnt files assembled from (tag, bytes) pairs.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::test {

struct bytes_builder {
  std::vector<uint8_t> b;
  bytes_builder& u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  bytes_builder& u16(unsigned v) { return u8(v >> 8).u8(v); }
  bytes_builder& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  bytes_builder& tag(const char* t) { for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(t[i])); return *this; }
  bytes_builder& raw(std::span<const uint8_t> r) { b.insert(b.end(), r.begin(), r.end()); return *this; }
  bytes_builder& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
  size_t size() const { return b.size(); }
  binary::read_scope scope() const { return binary::read_scope(b); }
};

using table_list = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// An sfnt file of the tables in the order given, each padded to 4 bytes.
inline std::vector<uint8_t> make_sfnt(const table_list& tables, uint32_t version = 0x00010000) {
  bytes_builder out;
  out.u32(version).u16(static_cast<unsigned>(tables.size())).u16(0).u16(0).u16(0);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const auto& [t, bytes] : tables) {
    out.tag(t.c_str()).u32(0).u32(offset).u32(static_cast<uint32_t>(bytes.size()));
    offset += static_cast<uint32_t>((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [t, bytes] : tables) out.raw(bytes).zeros((4 - bytes.size() % 4) % 4);
  return out.b;
}

// A 54-byte head table.
inline std::vector<uint8_t> make_head(unsigned units_per_em = 1000, unsigned loca_format = 0) {
  bytes_builder h;
  h.u16(1).u16(0).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(units_per_em);
  h.zeros(16).u16(0xFFF6).u16(0xFFEC).u16(100).u16(200).u16(3).u16(8).u16(2).u16(loca_format).u16(0);
  return h.b;
}

}  // namespace zelvar::glyphery::test
