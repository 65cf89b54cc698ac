/*
 * Implements the buffer that gathers small writes and either hands them to a sink or grows in
 * memory. Appends copy into the held block and, when it is full, go through flush_or_grow, which
 * makes room in whichever way the buffer works. Bytes passed on move from length_ to total_, so
 * the position is unaffected by flushing. Inner steps report result codes, and the raising forms
 * turn these into exceptions at the edge. Once ended_ is set, write and flush_or_grow refuse.
 */
#include "pdf/bulkio.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/abort.h"
#include "base/io_error.h"

namespace zelvar::bulkio {

void throw_on_error(bulkio_result code, std::string_view message) {
  if (code == bulkio_result::ok) return;
  if (code == bulkio_result::error) throw io_error::io_error(std::string(message), EIO);
  throw abort::broken_pipe_exception();
}

void write(sink& out, std::string_view data) {
  throw_on_error(out.write(data.data(), data.size()), "error writing to stream");
}

namespace buffer {

namespace {
const char hex_digits[] = "0123456789ABCDEF";

// Copies n bytes, n at most 16, by fixed-size moves (two, overlapping when
// n is not a power of two): the operators and numbers a content stream is
// made of are a few bytes each, and a library call for each cost more
// than the copying.
void copy_short(char* to, const char* from, std::size_t n) {
  // Both words are loaded before either is stored, and the second ends exactly at the last byte.
  // For n = 13 they cover bytes 0 to 7 and 5 to 12; for n = 8 they are the same word. Nothing
  // outside the n bytes is touched.
  auto two = [&](auto word) {
    constexpr std::size_t w = sizeof word;
    decltype(word) a, b;
    std::memcpy(&a, from, w);
    std::memcpy(&b, from + n - w, w);
    std::memcpy(to, &a, w);
    std::memcpy(to + n - w, &b, w);
  };
  if (n >= 8)
    two(std::uint64_t{});
  else if (n >= 4)
    two(std::uint32_t{});
  else if (n >= 2)
    two(std::uint16_t{});
  else if (n == 1)
    *to = *from;
}

}  // namespace

// A capacity of 0 becomes 1, since doubling 0 would never make room.
bulkio_buffer::bulkio_buffer(sink* downstream, std::size_t capacity)
    : downstream_(downstream), capacity_(capacity == 0 ? 1 : capacity) {
  data_ = static_cast<char*>(std::malloc(capacity_));
  if (!data_) throw std::bad_alloc();
}

bulkio_buffer::~bulkio_buffer() { std::free(data_); }

bulkio_result bulkio_buffer::flush_or_grow() {
  if (ended_) return bulkio_result::error;
  if (downstream_) {
    if (length_ == 0) return bulkio_result::ok;
    bulkio_result r = downstream_->write(data_, length_);
    if (r != bulkio_result::ok) return r;
    // Counted only after the sink accepted the bytes; on failure both counters stay as they were.
    total_ += length_;
    length_ = 0;
    return bulkio_result::ok;
  }
  // Doubling beyond this point would wrap around to a smaller size.
  if (capacity_ > std::numeric_limits<std::size_t>::max() / 2) return bulkio_result::error;
  std::size_t grown = capacity_ * 2;
  char* p = static_cast<char*>(std::realloc(data_, grown));
  // A failed realloc leaves the old block valid, and data_ still points to it, so the held bytes
  // survive.
  if (!p) return bulkio_result::error;
  data_ = p;
  capacity_ = grown;
  return bulkio_result::ok;
}

bulkio_result bulkio_buffer::write(const char* data, std::size_t count) {
  if (ended_) return bulkio_result::error;
  // The subtraction cannot wrap, as length_ never exceeds capacity_. A count of 0 also ends here,
  // with nothing copied.
  if (count <= 16 && count <= capacity_ - length_) {
    copy_short(data_ + length_, data, count);
    length_ += count;
    return bulkio_result::ok;
  }
  // Fills the room left, empties or grows, and repeats. In a sink buffer of capacity 8 holding 6
  // bytes, a write of 20 takes 2, 8, 8 and 2, with three hand-overs, and ends holding 2. When the
  // last piece fits exactly, the buffer is left full and the next append makes room. After a
  // failure, the pieces already taken are not undone.
  for (;;) {
    std::size_t room = capacity_ - length_;
    std::size_t take = count < room ? count : room;
    if (take) std::memcpy(data_ + length_, data, take);
    length_ += take;
    data += take;
    count -= take;
    if (count == 0) return bulkio_result::ok;
    // A long run passes straight on in whole capacities once the buffer is
    // empty, instead of being copied through it piece by piece.
    bulkio_result r = flush_or_grow();
    if (r != bulkio_result::ok) return r;
  }
}

void bulkio_buffer::write_string(std::string_view text) {
  throw_on_error(write(text.data(), text.size()), "error writing to buffer");
}

void bulkio_buffer::write_hex(std::string_view data) {
  for (char ch : data) {
    auto b = static_cast<unsigned char>(ch);
    write_byte(static_cast<std::uint8_t>(hex_digits[b >> 4]));
    write_byte(static_cast<std::uint8_t>(hex_digits[b & 15]));
  }
}

void bulkio_buffer::write_int_bytes(int n, std::uint64_t v) {
  // Counts down so the highest byte goes first: n = 2 and v = 0x1234 give 0x12, then 0x34.
  for (int k = n - 1; k >= 0; --k) write_byte(static_cast<std::uint8_t>(v >> (8 * k)));
}

void bulkio_buffer::write_backslashed_string(std::string_view set, std::string_view text) {
  std::size_t pos = 0;
  std::size_t search = 0;
  for (;;) {
    std::size_t at = text.find_first_of(set, search);
    std::string_view run = text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos);
    bulkio_result r = write(run.data(), run.size());
    if (r == bulkio_result::ok && at != std::string_view::npos) r = put('\\');
    throw_on_error(r, "write_backslashed_string: error writing to buffer");
    if (at == std::string_view::npos) return;
    // The byte found is not written yet: it opens the next run, right after its backslash, while
    // the search resumes one further on so as not to find it again. With "(" in the set, "a(b"
    // goes out as "a", a backslash, then "(b".
    pos = at;
    search = at + 1;
  }
}

bulkio_result bulkio_buffer::write_bytes_slice(std::string_view data, std::int64_t offset, std::int64_t count) {
  // The count is compared with what remains after offset, instead of adding the two, so huge
  // values cannot overflow past the check. The earlier tests ensure that the subtraction does not
  // wrap.
  if (offset < 0 || count < 0 || static_cast<std::uint64_t>(offset) > data.size() ||
      static_cast<std::uint64_t>(count) > data.size() - static_cast<std::uint64_t>(offset))
    return bulkio_result::error;
  return write(data.data() + offset, static_cast<std::size_t>(count));
}

// Changes neither length nor position, so a memory buffer can be copied to several sinks. A sink
// buffer gives only what it still holds.
void bulkio_buffer::write_to(sink& other) const {
  if (length_ == 0) return;
  throw_on_error(other.write(data_, length_), "error writing to stream");
}

bulkio_result bulkio_buffer::flush() {
  if (ended_) return bulkio_result::ok;
  bulkio_result r = bulkio_result::ok;
  // A memory buffer skips this step, which leaves its bytes available through view().
  if (downstream_ && length_ > 0) {
    r = downstream_->write(data_, length_);
    if (r == bulkio_result::ok) total_ += length_;
    length_ = 0;
  }
  ended_ = true;
  return r;
}

void bulkio_buffer::close() { throw_on_error(flush(), "error writing to buffer"); }

void bulkio_buffer::release() {
  // Drops what a sink buffer still holds, so its position falls back to the bytes already passed
  // on. With ended_ set, a later flush or close does not write them either.
  if (downstream_) length_ = 0;
  ended_ = true;
}

std::shared_ptr<bulkio_buffer> new_memory_buffer(std::size_t capacity) {
  return std::make_shared<bulkio_buffer>(nullptr, capacity);
}

std::unique_ptr<bulkio_buffer> new_sink_buffer(sink* downstream, std::size_t capacity) {
  return std::make_unique<bulkio_buffer>(downstream, capacity);
}

void close(bulkio_buffer& out) { out.close(); }

}  // namespace buffer

}  // namespace zelvar::bulkio
