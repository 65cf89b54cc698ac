/*
 * Reads and builds strings by single bytes, with zero kept for the terminator: readable at the
 * end, refused as content.
 */
#include "base/byte_str.h"

#include "base/abort.h"

namespace zelvar::byte_str {

uint8_t unsafe_index_code_unit(std::string_view s, int64_t index) {
  if (index < 0) abort::abort("unsafe_index_code_unit: negative index");
  if (index > static_cast<int64_t>(s.size())) abort::abort("unsafe_index_code_unit: index past the end");
  // Answered without reading memory, since a string_view need not have a terminator behind it.
  if (index == static_cast<int64_t>(s.size())) return 0;
  return static_cast<uint8_t>(s[static_cast<size_t>(index)]);
}

result<byte_str> from_code_units(std::span<const int> units) {
  byte_str out;
  out.reserve(units.size());
  for (int u : units) {
    if (u <= 0 || u > 255) return make_error("invalid code unit");
    out.push_back(static_cast<char>(u));
  }
  return out;
}

}  // namespace zelvar::byte_str
