#pragma once
// A bounded cursor over a byte string for parsing binary formats. No read
// goes past the end of the window or of the byte string: a read outside
// them is eof or an error, and a failed read leaves the position unchanged.
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "base/result.h"

namespace zelvar::bytes_reader {

struct bytes_reader {
  bytes::bytes bytes;
  int64_t pos = 0;      // the next position to read
  int64_t min_pos = 0;  // the lowest position the cursor may reach
  int64_t max_pos = 0;  // one past the last readable position
};

enum class seek_origin : uint8_t { start = 0, current = 1, end = 2 };

// Position 0, window 0 to the length.
bytes_reader new_reader(bytes::bytes b);
// Position start, window start to end.
bytes_reader sub_reader(bytes::bytes b, int64_t start, int64_t end);

inline int64_t position(const bytes_reader& r) { return r.pos; }
inline const bytes::bytes& bytes(const bytes_reader& r) { return r.bytes; }

// A byte, or nothing (eof) at max_pos, or "bytes_reader: out of bounds".
result<std::optional<uint8_t>> get_byte(bytes_reader& r);

// From the start, the current position, or the end of the byte string (its
// length, not max_pos); "bytes_reader: seek out of bounds" outside the window.
result<void> seek(bytes_reader& r, seek_origin origin, int64_t offset);

// The count bytes at the position, which then advances by count; nothing
// (eof) when the position is below min_pos or fewer than count bytes remain
// before max_pos. A window reaching past the byte string, or a negative
// count, is "bytes_reader: out of bounds".
result<std::optional<std::span<const uint8_t>>> read_span(bytes_reader& r, int64_t count);

// The decoding function's result for the count bytes at the position.
template <class F>
auto read_field(bytes_reader& r, int64_t count, F&& decode)
    -> result<std::optional<decltype(decode(std::span<const uint8_t>()))>> {
  using value = decltype(decode(std::span<const uint8_t>()));
  auto field = read_span(r, count);
  if (!field) return field.err();
  if (!*field) return std::optional<value>();
  return std::optional<value>(decode(**field));
}

}  // namespace zelvar::bytes_reader
