#pragma once
// Bounded decompression of font data: zlib streams (WOFF tables and
// metadata), gzip streams (SVG documents) and Brotli streams (WOFF2). The
// output grows as it is produced, never sized in advance from a field of the
// file, and stops with limit_exceeded past the caller's limit; a damaged
// stream is compression_error.
#include <cstdint>
#include <span>
#include <vector>

#include "fonts/glyphery/read.h"

namespace zelvar::glyphery::decompress {

binary::read_result<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> in, size_t limit);
binary::read_result<std::vector<uint8_t>> inflate_gzip(std::span<const uint8_t> in, size_t limit);
binary::read_result<std::vector<uint8_t>> decode_brotli(std::span<const uint8_t> in, size_t limit);

}  // namespace zelvar::glyphery::decompress
