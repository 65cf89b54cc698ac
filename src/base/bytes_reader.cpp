/*
 * Reads bytes and spans through a cursor held in the caller's struct. Reads test the window and
 * the byte string separately, because sub_reader takes its bounds unchecked. The position moves
 * only once the tests have passed.
 */
#include "base/bytes_reader.h"

#include <limits>

namespace zelvar::bytes_reader {

namespace {
constexpr const char* out_of_bounds = "bytes_reader: out of bounds";
}

bytes_reader new_reader(bytes::bytes b) {
  // Taken before the move below, which may leave b empty.
  int64_t len = b.length();
  return bytes_reader{std::move(b), 0, 0, len};
}

bytes_reader sub_reader(bytes::bytes b, int64_t start, int64_t end) {
  return bytes_reader{std::move(b), start, start, end};
}

result<std::optional<uint8_t>> get_byte(bytes_reader& r) {
  if (r.min_pos <= r.pos && r.pos < r.max_pos && r.pos >= 0 && r.pos < r.bytes.length()) {
    return std::optional<uint8_t>(r.bytes.data()[r.pos++]);
  }
  // With 4 bytes and a window of 0 to 6, position 6 is eof, but 4 and 5 are errors.
  if (r.pos == r.max_pos) return std::optional<uint8_t>();
  return make_error(out_of_bounds);
}

result<void> seek(bytes_reader& r, seek_origin origin, int64_t offset) {
  int64_t base = 0;
  switch (origin) {
    case seek_origin::start: base = 0; break;
    case seek_origin::current: base = r.pos; break;
    case seek_origin::end: base = r.bytes.length(); break;
    default: return make_error("bytes_reader: seek out of bounds");
  }
  // Offsets come from file data: refuse a target that does not fit rather
  // than let it wrap round into the window.
  int64_t target = 0;
  // Landing on max_pos is allowed: with a window of 2 to 6 over 10 bytes, end with offset -4 gives
  // 6, while offset 0 gives 10 and is refused.
  if (__builtin_add_overflow(base, offset, &target) || target < r.min_pos || target > r.max_pos)
    return make_error("bytes_reader: seek out of bounds");
  r.pos = target;
  return {};
}

result<std::optional<std::span<const uint8_t>>> read_span(bytes_reader& r, int64_t count) {
  using field = std::optional<std::span<const uint8_t>>;
  if (count < 0) return make_error(out_of_bounds);
  if (r.pos < r.min_pos || r.pos > r.max_pos) return field();
  int64_t remaining = 0;
  // Overflow needs a negative position; the cap lets it reach the error below.
  if (__builtin_sub_overflow(r.max_pos, r.pos, &remaining)) remaining = std::numeric_limits<int64_t>::max();
  if (count > remaining) return field();
  // The window itself may reach past the byte string.
  if (r.pos < 0 || count > int64_t{r.bytes.length()} - r.pos) return make_error(out_of_bounds);
  std::span<const uint8_t> out = r.bytes.span().subspan(static_cast<size_t>(r.pos), static_cast<size_t>(count));
  r.pos += count;
  return field(out);
}

}  // namespace zelvar::bytes_reader
