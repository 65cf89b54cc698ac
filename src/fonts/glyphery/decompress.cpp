#include "fonts/glyphery/decompress.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <memory>

namespace zelvar::glyphery::decompress {

using binary::read_error;
using binary::read_result;

namespace {

constexpr size_t step = 64 * 1024;

read_result<std::vector<uint8_t>> inflate_with(std::span<const uint8_t> in, size_t limit, int window_bits) {
  z_stream z{};
  if (inflateInit2(&z, window_bits) != Z_OK) return read_error::compression_error;
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&z, &inflateEnd);
  std::vector<uint8_t> out;
  z.next_in = const_cast<Bytef*>(in.data());
  size_t in_left = in.size();
  for (;;) {
    uInt chunk_in = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
    z.avail_in = chunk_in;
    size_t old = out.size();
    // One byte past the limit tells a stream that is exactly at the limit
    // from one that goes beyond it.
    size_t room = std::min(step, limit + 1 - old);
    out.resize(old + room);
    z.next_out = out.data() + old;
    z.avail_out = static_cast<uInt>(room);
    int rc = inflate(&z, Z_NO_FLUSH);
    in_left -= chunk_in - z.avail_in;
    out.resize(old + room - z.avail_out);
    if (out.size() > limit) return read_error::limit_exceeded;
    if (rc == Z_STREAM_END) return out;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return read_error::compression_error;
    if (rc == Z_BUF_ERROR && in_left == 0 && z.avail_in == 0) return read_error::compression_error;
  }
}

}  // namespace

read_result<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> in, size_t limit) {
  return inflate_with(in, limit, 15);
}

read_result<std::vector<uint8_t>> inflate_gzip(std::span<const uint8_t> in, size_t limit) {
  return inflate_with(in, limit, 16 + 15);
}

read_result<std::vector<uint8_t>> decode_brotli(std::span<const uint8_t> in, size_t limit) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return read_error::compression_error;
  std::vector<uint8_t> out;
  const uint8_t* next_in = in.data();
  size_t avail_in = in.size();
  for (;;) {
    size_t old = out.size();
    size_t room = std::min(step, limit + 1 - old);
    out.resize(old + room);
    uint8_t* next_out = out.data() + old;
    size_t avail_out = room;
    auto rc = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.resize(old + room - avail_out);
    if (out.size() > limit) return read_error::limit_exceeded;
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (rc == BROTLI_DECODER_RESULT_ERROR) return read_error::compression_error;
    if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return read_error::compression_error;
  }
}

}  // namespace zelvar::glyphery::decompress
