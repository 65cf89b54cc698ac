/*
 * Splits a JPEG into marker segments and the runs of bytes between them, and passes on the runs
 * and the segments that is_dropped does not name. copy_stripped_jpeg drives scan_marker over one
 * reader and writes to an outstream, which either fills a buffer or counts. Output keeps the order
 * of the input.
 */
#include "image/strip_jpeg.h"

#include <optional>
#include <variant>

namespace zelvar::strip_jpeg {

namespace {

struct marker {
  uint8_t code;
};
struct reached_eof {};
using scan_result = std::variant<marker, reached_eof>;

// Leaves the reader just after the marker code. FF 00 is a data byte, not a marker, and repeated
// FF bytes are padding, so FF FF D9 yields D9.
result<scan_result> scan_marker(bytes_reader::bytes_reader& in) {
  bool after_ff = false;
  for (;;) {
    auto b = bytes_reader::get_byte(in);
    if (!b) return b.err();
    if (!*b) return scan_result{reached_eof{}};
    const uint8_t c = **b;
    if (!after_ff) {
      after_ff = c == 0xFF;
    } else if (c == 0x00) {
      after_ff = false;
    } else if (c != 0xFF) {
      return scan_result{marker{c}};
    }
  }
}

bool has_no_length(uint8_t code) { return (code >= 0xD0 && code <= 0xD9) || code == 0xF1; }

// 0xE8 and 0xEE are kept; the latter commonly carries the colour transform a decoder needs.
bool is_dropped(uint8_t code) {
  return (code >= 0xE0 && code <= 0xE7) || (code >= 0xE9 && code <= 0xED) || code == 0xEF || code == 0xFE;
}

}  // namespace

void bulkio_buffer_outstream::put_byte(uint8_t b) { out_.write_byte(b); }

void bulkio_buffer_outstream::put_range(const bytes::bytes& input, int64_t start, int64_t count) {
  bulkio::throw_on_error(out_.write_bytes_slice(input.view(), start, count), "error writing to buffer");
}

result<void> copy_stripped_jpeg(bytes_reader::bytes_reader& in, outstream& out) {
  const bytes::bytes& data = bytes_reader::bytes(in);
  for (;;) {
    const int64_t run_start = bytes_reader::position(in);
    auto scanned = scan_marker(in);
    if (!scanned) return scanned.err();
    if (std::holds_alternative<reached_eof>(*scanned)) {
      // Whatever follows the last marker is kept, even a lone trailing FF.
      const int64_t run = bytes_reader::position(in) - run_start;
      if (run > 0) out.put_range(data, run_start, run);
      return {};
    }
    const uint8_t code = std::get<marker>(*scanned).code;
    // The run ends before the 0xFF that introduced the marker.
    const int64_t run = bytes_reader::position(in) - 2 - run_start;
    if (run > 0) out.put_range(data, run_start, run);
    if (has_no_length(code)) {
      out.put_byte(0xFF);
      out.put_byte(code);
      continue;
    }
    auto len_bytes = bytes_reader::read_span(in, 2);
    if (!len_bytes) return len_bytes.err();
    if (!*len_bytes) return make_error("eof in segment length");
    const uint8_t hi = (**len_bytes)[0], lo = (**len_bytes)[1];
    // The big-endian length counts its own two bytes: 00 10 means 16, so 14 bytes of body follow.
    // Anything below 2 would make the body size negative.
    const int64_t length = (int64_t{hi} << 8) | lo;
    if (length < 2) return make_error("segment length too short");
    if (is_dropped(code)) {
      auto moved = bytes_reader::seek(in, bytes_reader::seek_origin::current, length - 2);
      if (!moved) return moved.err();
      continue;
    }
    out.put_byte(0xFF);
    out.put_byte(code);
    out.put_byte(hi);
    out.put_byte(lo);
    const int64_t body_start = bytes_reader::position(in);
    auto body = bytes_reader::read_span(in, length - 2);
    if (!body || !*body) return make_error("segment too short");
    // After a scan header the loop simply scans on, and the entropy-coded data passes as ordinary
    // runs.
    out.put_range(data, body_start, length - 2);
  }
}

result<int64_t> stripped_jpeg_length(const bytes::bytes& jpeg) {
  auto in = bytes_reader::new_reader(jpeg);
  count_outstream counter;
  auto done = copy_stripped_jpeg(in, counter);
  if (!done) return done.err();
  return counter.count();
}

// On an error, out may already hold the part copied before it.
result<void> write_stripped_jpeg(const bytes::bytes& jpeg, bulkio::buffer::bulkio_buffer& out) {
  auto in = bytes_reader::new_reader(jpeg);
  bulkio_buffer_outstream stream(out);
  return copy_stripped_jpeg(in, stream);
}

}  // namespace zelvar::strip_jpeg
