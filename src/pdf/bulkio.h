#pragma once
// Byte-output sinks for the writers. So far one kind: a growable memory
// buffer, which control mode hands to a job and reads back once the job has
// written its document.
#include <cstddef>
#include <memory>
#include <string_view>

#include "base/bytes.h"

namespace zelvar::bulkio {

class output {
 public:
  virtual ~output() = default;
  // Throws io_error ("error writing to buffer") when the sink is closed.
  virtual void write(std::string_view data) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
};

namespace buffer {

class memory_buffer final : public output {
 public:
  explicit memory_buffer(std::size_t capacity);
  void write(std::string_view data) override;
  void flush() override {}
  void close() override;

  std::size_t length() const { return data_.size(); }
  // The bytes written so far (all of them once closed).
  bytes::bytes contents() const;
  bool closed() const { return closed_; }

 private:
  std::string data_;
  bool closed_ = false;
};

// A growable memory buffer; `capacity` is only the first reservation.
std::shared_ptr<memory_buffer> new_memory_buffer(std::size_t capacity);

// Flushes and closes the sink.
void close(output& out);

}  // namespace buffer

}  // namespace zelvar::bulkio
