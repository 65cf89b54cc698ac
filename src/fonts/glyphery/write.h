#pragma once
// Big-endian writing into a growable buffer, the sfnt table checksum, and
// the glyf and loca serialisers (used to rebuild glyf and loca from WOFF2's
// transformed streams).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::binary {

enum class write_error : uint8_t { bad_value = 0, not_implemented = 1 };
// "write: bad value", "writing in this format is not implemented".
std::string_view display(write_error e);

template <class T>
using write_result = basic_result<T, write_error>;

// The error of operations that both read and write: "read error: " or
// "write error: " and the inner text.
struct read_write_error {
  std::variant<read_error, write_error> e;
  read_write_error(read_error r) : e(r) {}
  read_write_error(write_error w) : e(w) {}
  std::string display() const;
  friend bool operator==(const read_write_error&, const read_write_error&) = default;
};

template <class T>
using read_write_result = basic_result<T, read_write_error>;

// Writing never fails; the bytes are taken at the end.
class write_buffer {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
  }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v));
  }
  void bytes(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void reserve(size_t n) { bytes_.reserve(n); }
  size_t bytes_written() const { return bytes_.size(); }
  std::span<const uint8_t> view() const { return bytes_; }
  std::vector<uint8_t> take() && { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace zelvar::glyphery::binary

namespace zelvar::glyphery::checksum {
// The sum of the big-endian 32-bit words; the length must be a multiple of 4.
uint32_t table_checksum(std::span<const uint8_t> bytes);
}  // namespace zelvar::glyphery::checksum

namespace zelvar::glyphery::tables::glyf {

// Writes the records and answers their loca offsets (one more than the
// records); with short offsets every glyph is padded to an even length.
binary::write_result<std::vector<uint32_t>> write_glyf(binary::write_buffer& out, const glyf_table& t,
                                                       index_to_loc_format format);
binary::write_result<std::monostate> write_loca(binary::write_buffer& out,
                                                const std::vector<uint32_t>& offsets,
                                                index_to_loc_format format);

}  // namespace zelvar::glyphery::tables::glyf
