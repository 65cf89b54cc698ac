/*
 * Makes 16-byte identifiers from kernel randomness or from a digest of a name, and converts them
 * to text and bytes. Both makers fill all sixteen bytes first and then overwrite six bits with the
 * version and variant, leaving the other 122 as the source gave them.
 */
#include "writepdf/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "base/md5.h"

namespace zelvar::uuid {

std::optional<uuid> new_random_uuid() {
  std::string raw(16, '\0');
  std::size_t filled = 0;
  while (filled < raw.size()) {
    // Blocks only until the kernel's pool is first seeded; a signal may cut a
    // read short.
    const ssize_t got = getrandom(raw.data() + filled, raw.size() - filled, 0);
    if (got < 0) {
      // An interrupted call delivered nothing, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  raw[6] = static_cast<char>((static_cast<unsigned char>(raw[6]) & 0x0F) | 0x40);
  // Keeps the low six bits and forces the top two to 10, so 0xFF becomes 0xBF and the first digit
  // of the fourth group is 8, 9, a or b.
  raw[8] = static_cast<char>((static_cast<unsigned char>(raw[8]) & 0x3F) | 0x80);
  return uuid{bytes::adopt(std::move(raw))};
}

uuid name_based_uuid(std::string_view name) {
  const bulkio::crypt::md5::digest d = bulkio::crypt::md5::md5(name);
  std::string raw(d.begin(), d.end());
  raw[6] = static_cast<char>((static_cast<unsigned char>(raw[6]) & 0x0F) | 0x30);
  raw[8] = static_cast<char>((static_cast<unsigned char>(raw[8]) & 0x3F) | 0x80);
  return uuid{bytes::adopt(std::move(raw))};
}

std::string uuid_to_string(const uuid& u) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  int index = 0;
  for (std::uint8_t b : u.value.span()) {
    // Dashes before bytes 4, 6, 8 and 10 add four characters to the 32 digits, which makes the 36
    // reserved.
    if (index == 4 || index == 6 || index == 8 || index == 10) out += '-';
    out += hex[b >> 4];
    out += hex[b & 15];
    ++index;
  }
  return out;
}

bytes::bytes uuid_to_bytes(const uuid& u) { return u.value; }

std::optional<uuid> uuid_from_bytes(const bytes::bytes& b) {
  if (b.length() != 16) return std::nullopt;
  return uuid{b};
}

}  // namespace zelvar::uuid
