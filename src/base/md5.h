#pragma once
// The MD5 digest (RFC 1321). Not for security: the capture store uses it only
// to turn URL texts into file names of fixed length.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvar::bulkio::crypt::md5 {

using digest = std::array<std::uint8_t, 16>;

digest md5(std::string_view bytes);

// 32 upper-case hexadecimal digits, first byte first.
std::string to_hex(const digest& d);

}  // namespace zelvar::bulkio::crypt::md5
