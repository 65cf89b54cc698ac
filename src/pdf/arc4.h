#pragma once
// The RC4 stream cipher, as the PDF standard security handler uses it for
// key derivation and for files below PDF 1.6. Kept here because OpenSSL 3
// only offers it in its legacy provider. A state carries i and j between
// calls, so data may be processed in pieces of any size with the same result.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvar::bulkio::crypt::arc4 {

class state {
 public:
  // The key schedule; the key has 1 to 256 bytes (an empty key raises a
  // program error, longer keys use their first 256 bytes).
  explicit state(std::string_view key);
  // XORs the bytes with the key stream, advancing the state.
  void crypt_in_place(char* data, std::size_t count);
  // dest[k] = source[k] XOR the next key-stream byte, k < count.
  void crypt(const char* source, char* dest, std::size_t count);

 private:
  std::uint8_t i_ = 0;
  std::uint8_t j_ = 0;
  std::array<std::uint8_t, 256> s_{};
};

// RC4 of the data under a fresh state of the key.
std::string arc4(std::string_view key, std::string_view data);

}  // namespace zelvar::bulkio::crypt::arc4
