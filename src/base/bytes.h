#pragma once
// Immutable byte strings: loaded resources, font and image data, stream
// contents, control-mode chunks. A byte string is filled once by the
// operation that makes it and then shared by reference, never copied.
#include <compare>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zelvar::bytes {

enum class endianness : uint8_t { big_endian = 0, little_endian = 1 };

// The longest byte string: its length must fit a signed 32-bit int.
inline constexpr int64_t max_length = 2147483647;

// Raised when a result would be longer than max_length.
struct bytes_length_exception : std::exception {
  const char* what() const noexcept override { return "byte string too long"; }
};

class bytes {
 public:
  bytes() = default;

  int32_t length() const { return data_ ? static_cast<int32_t>(data_->size()) : 0; }
  bool empty() const { return length() == 0; }
  const uint8_t* data() const {
    return data_ ? reinterpret_cast<const uint8_t*>(data_->data()) : nullptr;
  }
  std::span<const uint8_t> span() const { return {data(), static_cast<size_t>(length())}; }
  std::string_view view() const { return data_ ? std::string_view(*data_) : std::string_view(); }

  // The storage, for the operation that makes the byte string only: nobody
  // else may see the value before it is filled.
  uint8_t* fill_data() { return data_ ? reinterpret_cast<uint8_t*>(data_->data()) : nullptr; }

  // Same length and same bytes.
  friend bool operator==(const bytes& a, const bytes& b);
  // The shorter first; equal lengths by their first differing unsigned byte.
  friend std::strong_ordering operator<=>(const bytes& a, const bytes& b);

 private:
  friend bytes adopt(std::string&& storage);
  friend void free_bytes(bytes& b);
  std::shared_ptr<std::string> data_;
};

// Takes over a filled buffer without copying; raises bytes_length_exception
// when it is too long.
bytes adopt(std::string&& storage);

// A byte string of the given length to be filled by its maker (zero-filled).
// A negative length is a broken invariant.
bytes allocate(int64_t length);

inline int32_t length(const bytes& b) { return b.length(); }
std::strong_ordering compare(const bytes& a, const bytes& b);

result<uint8_t> get_byte(const bytes& b, int64_t index);
// No bounds check: for loops that already know the index is inside.
inline uint8_t unsafe_get_byte(const bytes& b, int32_t index) { return b.data()[index]; }

// The lowest index from first to last inclusive holding the value; indexes
// outside the string are skipped.
std::optional<int32_t> find_byte(const bytes& b, uint8_t value, int64_t first, int64_t last);

template <class F, class T>
T foldl(F&& f, const bytes& b, T acc) {
  for (uint8_t byte : b.span()) acc = f(std::move(acc), byte);
  return acc;
}

// The range first..last inclusive must lie inside the string.
void check_range(const bytes& b, int64_t first, int64_t last);

template <class F, class T>
T foldl_range(F&& f, const bytes& b, int64_t first, int64_t last, T acc) {
  check_range(b, first, last);
  for (uint8_t byte : b.span().subspan(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)))
    acc = f(std::move(acc), byte);
  return acc;
}

std::vector<uint8_t> to_byte_list(const bytes& b);
// The low eight bits of each value; also serves vectors and arrays of ints.
bytes from_byte_list(std::span<const int> values);
bytes from_uint32_be(uint32_t value);
// Two bytes per value, most significant first.
bytes from_uint16_list_be(std::span<const int> values);
bytes from_string(std::string_view text);
result<bytes> try_from_string(std::string_view text);
// The first count bytes; count must lie within 0..length.
bytes copy_prefix(int64_t count, const bytes& b);
bytes append(const bytes& a, const bytes& b);
result<bytes> try_append(const bytes& a, const bytes& b);
bytes concat(std::span<const bytes> parts);

// The bytes as text when well-formed UTF-8; a zero byte ends the text.
result<std::string> to_string(const bytes& b);
// The text of a part; start is clamped to 0..length, count to what remains.
result<std::string> sub_string(const bytes& b, int64_t start, int64_t count);

struct line {
  std::string text;  // the line, with its line feed when it has one
  int32_t next = 0;  // the position just after it
  friend bool operator==(const line&, const line&) = default;
};
// Nothing at the end of the string; an error for a position outside it.
result<std::optional<line>> read_line(const bytes& b, int64_t position);

// The rest of an open stream, from its start; "error reading stream" on a
// failed seek, a short read or an overlong size.
result<bytes> read_file(std::istream& in);

// Drops this value's hold on the storage at once; the value is empty after.
void free_bytes(bytes& b);

}  // namespace zelvar::bytes
