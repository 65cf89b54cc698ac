/*
 * Builds a complete one-pixel PNG in memory, so image tests need no sample file; zlib supplies
 * both the compressed pixel data and the chunk checksums.
 */
#include "fixture.h"

#include <zlib.h>

#include <stdexcept>

namespace zelvar::test {

std::string tiny_png() {
  auto u32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    // The length counts the data alone, while the checksum covers type and data together.
    return u32(uint32_t(data.size())) + body +
           u32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  // One row: filter byte 0, then the sample 0x80; the explicit length keeps the leading NUL.
  const std::string raw("\0\x80", 2);
  uLongf size = compressBound(raw.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(size);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", u32(1) + u32(1) + std::string("\x08\0\0\0\0", 5)) +
         chunk("IDAT", z) + chunk("IEND", "");
}

}  // namespace zelvar::test
