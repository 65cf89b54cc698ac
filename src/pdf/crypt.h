#pragma once
// Encrypting filters: sinks that encrypt what they are given and pass it on.
// The caller's bytes are never changed; each write is encrypted through a
// bounded scratch area.
//
// RC4 is a stream cipher and holds nothing back. AES-128-CBC writes a fresh
// random 16-byte IV first, holds back a partial block between writes and
// pads with PKCS#7 at `finish`, so n data bytes become
// 16 + 16 * (floor(n / 16) + 1) bytes (`aes_encrypted_length`).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/arc4.h"
#include "pdf/bulkio.h"

namespace zelvar::bulkio::crypt {

class encrypting_output : public sink {
 public:
  // Passes on whatever the cipher still holds; the filter takes no more
  // writes afterwards.
  virtual bulkio_result finish() = 0;
};

class rc4_output final : public encrypting_output {
 public:
  rc4_output(std::string_view key, sink* downstream) : state_(key), downstream_(downstream) {}
  bulkio_result write(const char* data, std::size_t count) override;
  bulkio_result finish() override { return bulkio_result::ok; }

 private:
  arc4::state state_;
  sink* downstream_;
};

class aes_output final : public encrypting_output {
 public:
  // key: 16 bytes.
  aes_output(std::string_view key, sink* downstream);
  ~aes_output() override;
  bulkio_result write(const char* data, std::size_t count) override;
  bulkio_result finish() override;

 private:
  bulkio_result start();
  void* ctx_;  // EVP_CIPHER_CTX
  std::string key_;
  sink* downstream_;
  bool started_ = false;
  bool finished_ = false;
};

std::uint64_t aes_encrypted_length(std::uint64_t n);

// A random IV followed by the AES-128-CBC encryption of data with PKCS#7
// padding; key: 16 bytes.
std::string aes_128_cbc_encrypt(std::string_view key, std::string_view data);

// count bytes from the system's random source; raises a program error when
// the source fails (never falls back to weaker randomness).
std::string random_bytes(std::size_t count);

}  // namespace zelvar::bulkio::crypt
