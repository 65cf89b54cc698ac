/*
 * Generates a key stream from a 256-byte permutation and XORs data with it, so the same call both
 * encrypts and decrypts. The constructor shuffles the permutation by the key; crypt keeps
 * shuffling it as it goes, so bytes must be processed in order.
 */
#include "pdf/arc4.h"

#include <utility>

#include "base/abort.h"

namespace zelvar::bulkio::crypt::arc4 {

state::state(std::string_view key) {
  if (key.empty()) abort::abort("arc4: empty key");
  if (key.size() > 256) key = key.substr(0, 256);
  for (int k = 0; k < 256; ++k) s_[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // Short keys repeat: with 5 bytes, i = 7 uses key byte 2. The casts keep j modulo 256 and stop
    // a signed char from counting as negative.
    j = static_cast<std::uint8_t>(j + s_[i] + static_cast<std::uint8_t>(key[i % key.size()]));
    std::swap(s_[i], s_[j]);
  }
}

void state::crypt(const char* source, char* dest, std::size_t count) {
  std::uint8_t i = i_, j = j_;
  for (std::size_t k = 0; k < count; ++k) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + s_[i]);
    std::swap(s_[i], s_[j]);
    // The sum is an int and can pass 255, so it is reduced before indexing: 200 + 100 selects
    // entry 44.
    std::uint8_t ks = s_[static_cast<std::uint8_t>(s_[i] + s_[j])];
    dest[k] = static_cast<char>(static_cast<std::uint8_t>(source[k]) ^ ks);
  }
  i_ = i;
  j_ = j;
}

// Source and destination may coincide because each byte is read before its own place is written.
void state::crypt_in_place(char* data, std::size_t count) { crypt(data, data, count); }

std::string arc4(std::string_view key, std::string_view data) {
  std::string out(data.size(), '\0');
  // Returns before the key is looked at, so empty data with an empty key raises nothing.
  if (data.empty()) return out;
  state st(key);
  st.crypt(data.data(), out.data(), data.size());
  return out;
}

}  // namespace zelvar::bulkio::crypt::arc4
