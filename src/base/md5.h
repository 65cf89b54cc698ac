#pragma once
// The MD5 digest (RFC 1321), in one call or fed in pieces. Not for
// security on its own: the capture store names files after it, the image
// cache keys bitmaps by it, and the PDF security handler derives its keys
// with it because the file format says so.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvar::bulkio::crypt::md5 {

using digest = std::array<std::uint8_t, 16>;

digest md5(std::string_view bytes);

// A running digest: feeding the same bytes in any pieces gives the digest of
// their concatenation. Once `final` ran it must not be fed again.
class context {
 public:
  void update(std::string_view bytes);
  digest final();

 private:
  std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint64_t count_ = 0;  // bytes fed so far
  std::uint8_t block_[64] = {};
};

// 32 upper-case hexadecimal digits, first byte first.
std::string to_hex(const digest& d);

}  // namespace zelvar::bulkio::crypt::md5
