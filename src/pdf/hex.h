#pragma once
// The ASCIIHex encoding filter: two upper-case digits per byte into a buffer,
// a line feed after every 72 digits. The column carries over between writes,
// so the text does not depend on how the data was split. No end-of-data mark
// is written.
#include "pdf/bulkio.h"

namespace zelvar::bulkio::hex {

class bulkio_hex final : public sink {
 public:
  explicit bulkio_hex(buffer::bulkio_buffer& out) : out_(out) {}
  bulkio_result write(const char* data, std::size_t count) override;

 private:
  buffer::bulkio_buffer& out_;
  int column_ = 0;
};

}  // namespace zelvar::bulkio::hex
