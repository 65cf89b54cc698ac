/*
 * Decompresses zlib, gzip and Brotli data into a vector under a limit set by the caller. Each
 * decoder loop writes into growing_output, reports the bytes written, checks the limit, and then
 * finishes, fails or grows the buffer. inflate_zlib and inflate_gzip share one loop and differ
 * only in the window bits, while decode_brotli has its own. The buffer may move when it grows, so
 * both loops fetch the write pointer anew on every round.
 */
#include "fonts/glyphery/decompress.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zelvar::glyphery::decompress {

using binary::read_error;
using binary::read_result;

namespace {

// The output starts at a few times the input and doubles as it fills, never
// past one byte beyond the limit (which tells a stream at the limit from one
// going beyond it), so its size follows what the stream really produces.
class growing_output {
 public:
  growing_output(size_t input_size, size_t limit) : limit_(limit) {
    size_t first = std::max<size_t>(input_size * 4, 64 * 1024);
    buf_.resize(std::min(first, cap()));
  }
  uint8_t* next() { return buf_.data() + produced_; }
  size_t room() const { return buf_.size() - produced_; }
  void advance(size_t written) { produced_ += written; }
  bool over_limit() const { return produced_ > limit_; }
  // More room; false when the buffer is already at its cap.
  bool grow() {
    // The size doubles up to the cap: with a limit of 100000, a small input starts at 65536 bytes
    // and grows once, to 100001.
    if (buf_.size() >= cap()) return false;
    buf_.resize(std::min(buf_.size() * 2, cap()));
    return true;
  }
  std::vector<uint8_t> take() && {
    // Cuts off the unused tail, so the result holds just the bytes produced. The object is spent
    // afterwards.
    buf_.resize(produced_);
    return std::move(buf_);
  }

 private:
  // The spare byte is left out at SIZE_MAX, where adding 1 would wrap the cap to 0.
  size_t cap() const { return limit_ == SIZE_MAX ? limit_ : limit_ + 1; }
  std::vector<uint8_t> buf_;
  size_t produced_ = 0;
  size_t limit_;
};

read_result<std::vector<uint8_t>> inflate_with(std::span<const uint8_t> in, size_t limit, int window_bits) {
  z_stream z{};
  if (inflateInit2(&z, window_bits) != Z_OK) return read_error::compression_error;
  // Created only after a successful init, so inflateEnd runs once on every return below.
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&z, &inflateEnd);
  growing_output out(in.size(), limit);
  z.next_in = const_cast<Bytef*>(in.data());
  size_t in_left = in.size();
  for (;;) {
    // zlib counts in uInt, which can be narrower than size_t, so input and output are handed over
    // in pieces of at most 1 GiB.
    uInt chunk_in = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
    z.avail_in = chunk_in;
    uInt room = static_cast<uInt>(std::min<size_t>(out.room(), 1u << 30));
    z.next_out = out.next();
    z.avail_out = room;
    int rc = inflate(&z, Z_NO_FLUSH);
    in_left -= chunk_in - z.avail_in;
    out.advance(room - z.avail_out);
    // Tested before the end of the stream, so a stream that finishes one byte over the limit is
    // still refused.
    if (out.over_limit()) return read_error::limit_exceeded;
    if (rc == Z_STREAM_END) return std::move(out).take();
    // Z_BUF_ERROR only says that no progress was possible with the buffers given; the tests below
    // decide between growing and giving up.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return read_error::compression_error;
    if (z.avail_out == 0) {
      // A full output piece may hide pending output, so room is made before the input is judged to
      // be exhausted.
      if (!out.grow()) return read_error::limit_exceeded;
    } else if (in_left == 0 && z.avail_in == 0) {
      return read_error::compression_error;  // the stream ends before its end
    }
  }
}

}  // namespace

read_result<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> in, size_t limit) {
  return inflate_with(in, limit, 15);
}

read_result<std::vector<uint8_t>> inflate_gzip(std::span<const uint8_t> in, size_t limit) {
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer in place of the zlib
  // ones.
  return inflate_with(in, limit, 16 + 15);
}

read_result<std::vector<uint8_t>> decode_brotli(std::span<const uint8_t> in, size_t limit) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return read_error::compression_error;
  growing_output out(in.size(), limit);
  const uint8_t* next_in = in.data();
  size_t avail_in = in.size();
  for (;;) {
    uint8_t* next_out = out.next();
    size_t room = out.room(), avail_out = room;
    auto rc = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.advance(room - avail_out);
    if (out.over_limit()) return read_error::limit_exceeded;
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) return std::move(out).take();
    // The whole input is offered from the first call, so a request for more input means a
    // truncated stream and counts as an error too.
    if (rc != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return read_error::compression_error;
    if (!out.grow()) return read_error::limit_exceeded;
  }
}

}  // namespace zelvar::glyphery::decompress
