#pragma once
// Big-endian write targets (a growable buffer, a byte counter that only
// measures, a writer over a fixed span, spans filled in later), the sfnt
// table checksum, the head serialiser, and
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
  // The bytes written so far, for filling reserved spans in place.
  std::span<uint8_t> written() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Measures what a serialiser would write, storing nothing.
class byte_counter {
 public:
  void u8(uint8_t) { n_ += 1; }
  void u16(uint16_t) { n_ += 2; }
  void i16(int16_t) { n_ += 2; }
  void u32(uint32_t) { n_ += 4; }
  void bytes(std::span<const uint8_t> b) { n_ += b.size(); }
  void zeros(size_t n) { n_ += n; }
  size_t bytes_written() const { return n_; }

 private:
  size_t n_ = 0;
};

// Writes into a fixed span owned by someone else; a write that does not fit
// the rest of the span fails with bad_value and writes nothing.
class slice_writer {
 public:
  explicit slice_writer(std::span<uint8_t> span) : span_(span) {}
  write_result<std::monostate> bytes(std::span<const uint8_t> b);
  write_result<std::monostate> u16(uint16_t v);
  write_result<std::monostate> u32(uint32_t v);
  size_t bytes_written() const { return pos_; }

 private:
  std::span<uint8_t> span_;
  size_t pos_ = 0;
};

// Zero bytes appended to a buffer, to be filled once their value is known.
struct reserved_span {
  size_t offset = 0;
  size_t length = 0;
};
reserved_span reserve_span(write_buffer& out, size_t length);
// The 32-bit value written big-endian over the span: bad_value when the span is shorter.
write_result<std::monostate> fill_span(write_buffer& out, reserved_span span, uint32_t value);

}  // namespace zelvar::glyphery::binary

namespace zelvar::glyphery::checksum {
// The sum of the big-endian 32-bit words; the length must be a multiple of 4.
uint32_t table_checksum(std::span<const uint8_t> bytes);
}  // namespace zelvar::glyphery::checksum

namespace zelvar::glyphery::tables {
// The 54-byte head table with its checkSumAdjustment (at offset 8) zero.
void write_head(binary::write_buffer& out, const head_table& h);
}  // namespace zelvar::glyphery::tables

namespace zelvar::glyphery::tables::glyf {

// Writes the records and answers their loca offsets (one more than the
// records); with short offsets every glyph is padded to an even length.
binary::write_result<std::vector<uint32_t>> write_glyf(binary::write_buffer& out, const glyf_table& t,
                                                       index_to_loc_format format);
binary::write_result<std::monostate> write_loca(binary::write_buffer& out,
                                                const std::vector<uint32_t>& offsets,
                                                index_to_loc_format format);

}  // namespace zelvar::glyphery::tables::glyf
