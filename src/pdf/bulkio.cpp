#include "pdf/bulkio.h"

#include <cerrno>

#include "base/io_error.h"

namespace zelvar::bulkio::buffer {

memory_buffer::memory_buffer(std::size_t capacity) { data_.reserve(capacity); }

void memory_buffer::write(std::string_view data) {
  // A write after close would be lost silently; say so instead.
  if (closed_) throw io_error::io_error("error writing to buffer", EBADF);
  data_.append(data);
}

void memory_buffer::close() { closed_ = true; }

bytes::bytes memory_buffer::contents() const { return bytes::from_string(data_); }

std::shared_ptr<memory_buffer> new_memory_buffer(std::size_t capacity) {
  return std::make_shared<memory_buffer>(capacity);
}

void close(output& out) {
  out.flush();
  out.close();
}

}  // namespace zelvar::bulkio::buffer
