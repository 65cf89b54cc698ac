#pragma once
// The byte-output layer under every writer: sinks that take runs of bytes and
// answer with a result code, and buffers in front of them.
//
// A buffer either grows in memory until the whole output is held, or has a
// fixed capacity and passes its bytes on to a sink (a file, a filter) each
// time it is full. Writers append one byte at a time through the inline
// `put`, so the slow path runs only when a buffer is full. The buffer's
// position (bytes passed on plus bytes held) is the output offset, which the
// PDF writer records for its cross-reference table; sizes and counts are
// 64-bit throughout.
//
// Result codes: every write returns `bulkio_result`; the raising forms turn
// `error` into an io_error with a fixed message and `broken_pipe` into the
// broken-pipe exception. A sink that fails keeps failing: the bytes not yet
// passed on stay in the buffer, so nothing reports success after a loss.
//
// A buffer belongs to the one thread that writes its output; no locks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace zelvar::bulkio {

enum class bulkio_result : int { ok = 0, error = 1, broken_pipe = 2 };

// Something that takes runs of bytes: all of them, or a failure code.
class sink {
 public:
  virtual ~sink() = default;
  virtual bulkio_result write(const char* data, std::size_t count) = 0;
};

// A sink that keeps everything in a string (small outputs: a compressed
// cross-reference stream, an encrypted PDF string).
class string_sink final : public sink {
 public:
  bulkio_result write(const char* data, std::size_t count) override {
    data_.append(data, count);
    return bulkio_result::ok;
  }
  std::string& data() { return data_; }

 private:
  std::string data_;
};

// Passes everything on to another sink and counts the bytes.
class counting_sink final : public sink {
 public:
  explicit counting_sink(sink& next) : next_(next) {}
  bulkio_result write(const char* data, std::size_t count) override {
    count_ += count;
    return next_.write(data, count);
  }
  std::uint64_t count() const { return count_; }

 private:
  sink& next_;
  std::uint64_t count_ = 0;
};

// ok returns; error raises an io_error carrying `message`; anything else
// raises abort::broken_pipe_exception, whatever the message.
void throw_on_error(bulkio_result code, std::string_view message);

// All bytes to the sink in one call; raises "error writing to stream".
void write(sink& out, std::string_view data);

namespace buffer {

class bulkio_buffer final : public sink {
 public:
  // `downstream` null makes a memory buffer that grows and keeps everything;
  // otherwise the buffer hands its bytes on whenever it is full. The sink
  // must outlive the buffer.
  bulkio_buffer(sink* downstream, std::size_t capacity);
  ~bulkio_buffer() override;
  bulkio_buffer(const bulkio_buffer&) = delete;
  bulkio_buffer& operator=(const bulkio_buffer&) = delete;

  // Appends count bytes (the result-code form of every bulk append).
  bulkio_result write(const char* data, std::size_t count) override;

  // One byte, result-code form.
  bulkio_result put(char c) {
    if (length_ == capacity_) {
      bulkio_result r = flush_or_grow();
      if (r != bulkio_result::ok) return r;
    }
    data_[length_++] = c;
    return bulkio_result::ok;
  }

  // Raising forms ("error writing to buffer").
  void write_byte(std::uint8_t b) {
    if (length_ != capacity_) {
      data_[length_++] = static_cast<char>(b);
      return;
    }
    throw_on_error(put(static_cast<char>(b)), "error writing to buffer");
  }
  void write_string(std::string_view text);
  void write_bytes(const bytes::bytes& b) { write_string(b.view()); }
  // Two upper-case hexadecimal digits per byte, no separators.
  void write_hex(std::string_view data);
  // The low n bytes (1 to 8) of v, most significant first.
  void write_int_bytes(int n, std::uint64_t v);
  // Every byte of `set` preceded by a backslash; raises
  // "write_backslashed_string: error writing to buffer".
  void write_backslashed_string(std::string_view set, std::string_view text);

  // Result-code forms of the bulk appends.
  bulkio_result try_write_string(std::string_view text) { return write(text.data(), text.size()); }
  // Bytes offset to offset + count - 1 of data; error and nothing written
  // when the range lies outside.
  bulkio_result write_bytes_slice(std::string_view data, std::int64_t offset, std::int64_t count);

  // Makes room in a full buffer: a sink buffer passes its bytes on, a memory
  // buffer doubles. On failure the held bytes stay.
  bulkio_result flush_or_grow();

  std::uint64_t position() const { return total_ + length_; }
  std::size_t length() const { return length_; }
  bool is_memory() const { return downstream_ == nullptr; }
  bool closed() const { return ended_; }
  // The bytes currently held (for a memory buffer: everything written).
  std::string_view view() const { return {data_, length_}; }
  bytes::bytes contents() const { return bytes::from_string(view()); }

  // Passes the held bytes to another sink and keeps them; raises
  // "error writing to stream".
  void write_to(sink& other) const;

  // Ends the buffer: a sink buffer passes on what it holds. A memory buffer
  // keeps its bytes readable. Later writes fail.
  bulkio_result flush();
  // flush, raising "error writing to buffer" on failure.
  void close();
  // Ends the buffer without passing anything on.
  void release();

 private:
  sink* downstream_;
  char* data_ = nullptr;
  std::size_t capacity_;
  std::size_t length_ = 0;
  std::uint64_t total_ = 0;
  bool ended_ = false;
};

// The buffer that control mode hands to a job and reads back; the name the
// job records use.
using memory_buffer = bulkio_buffer;

std::shared_ptr<bulkio_buffer> new_memory_buffer(std::size_t capacity);
std::unique_ptr<bulkio_buffer> new_sink_buffer(sink* downstream, std::size_t capacity);

// Flushes and ends the buffer; raises when its sink failed.
void close(bulkio_buffer& out);

}  // namespace buffer

}  // namespace zelvar::bulkio
