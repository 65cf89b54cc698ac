#pragma once
// Copies a JPEG file without its metadata segments (JFIF, EXIF, XMP, ICC and
// other application segments, comments), working on the marker structure
// only: entropy-coded data and anything between segments pass unchanged.
// The length and the copy walk one scanner, so they always agree.
#include <cstdint>

#include "base/bytes.h"
#include "base/bytes_reader.h"
#include "base/result.h"
#include "pdf/bulkio.h"

namespace zelvar::strip_jpeg {

// Where the scanner puts its output.
class outstream {
 public:
  virtual ~outstream() = default;
  virtual void put_byte(uint8_t b) = 0;
  // Bytes [start, start + count) of the input.
  virtual void put_range(const bytes::bytes& input, int64_t start, int64_t count) = 0;
};

// Appends to an output buffer; a failure raises "error writing to buffer".
class bulkio_buffer_outstream final : public outstream {
 public:
  explicit bulkio_buffer_outstream(bulkio::buffer::bulkio_buffer& out) : out_(out) {}
  void put_byte(uint8_t b) override;
  void put_range(const bytes::bytes& input, int64_t start, int64_t count) override;

 private:
  bulkio::buffer::bulkio_buffer& out_;
};

// Counts what would be written.
class count_outstream final : public outstream {
 public:
  void put_byte(uint8_t) override { ++count_; }
  void put_range(const bytes::bytes&, int64_t, int64_t count) override { count_ += count; }
  int64_t count() const { return count_; }

 private:
  int64_t count_ = 0;
};

result<void> copy_stripped_jpeg(bytes_reader::bytes_reader& in, outstream& out);
result<int64_t> stripped_jpeg_length(const bytes::bytes& jpeg);
result<void> write_stripped_jpeg(const bytes::bytes& jpeg, bulkio::buffer::bulkio_buffer& out);

}  // namespace zelvar::strip_jpeg
