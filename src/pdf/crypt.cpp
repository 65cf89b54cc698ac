/*
 * Encrypts bytes on their way to a downstream sink, in pieces of at most 4096 bytes so that large
 * writes need no large buffer. The AES filter sets up its cipher and sends the IV at the first
 * write or finish, and only finish emits the padded last block. A failure downstream is returned
 * at once, when earlier pieces may already have been passed on.
 */
#include "pdf/crypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "base/abort.h"

namespace zelvar::bulkio::crypt {

namespace {
constexpr std::size_t scratch_size = 4096;
}

// The keystream position carries over in state_, so the result does not depend on how the data is
// split.
bulkio_result rc4_output::write(const char* data, std::size_t count) {
  char scratch[scratch_size];
  while (count > 0) {
    std::size_t take = count < scratch_size ? count : scratch_size;
    state_.crypt(data, scratch, take);
    bulkio_result r = downstream_->write(scratch, take);
    if (r != bulkio_result::ok) return r;
    data += take;
    count -= take;
  }
  return bulkio_result::ok;
}

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  if (count && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    abort::abort("random_bytes: the system's random source failed");
  return out;
}

// Padding is added even to whole blocks: n = 15 gives 16 + 16 * 1 = 32, but n = 16 gives 16 + 16 *
// 2 = 48.
std::uint64_t aes_encrypted_length(std::uint64_t n) { return 16 + 16 * (n / 16 + 1); }

// The key is copied because the cipher is set up later, in start; downstream is not owned and must
// stay valid through finish.
aes_output::aes_output(std::string_view key, sink* downstream)
    : ctx_(EVP_CIPHER_CTX_new()), key_(key), downstream_(downstream) {
  if (!ctx_) throw std::bad_alloc();
  if (key_.size() != 16) abort::abort("aes_output: key is not 16 bytes");
}

aes_output::~aes_output() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_)); }

bulkio_result aes_output::start() {
  std::string iv = random_bytes(16);
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
  if (EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key_.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return bulkio_result::error;
  started_ = true;
  return downstream_->write(iv.data(), iv.size());
}

bulkio_result aes_output::write(const char* data, std::size_t count) {
  if (finished_) return bulkio_result::error;
  if (!started_) {
    bulkio_result r = start();
    if (r != bulkio_result::ok) return r;
  }
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
  // The extra block is for bytes held from earlier writes: with 15 held, 1 more byte yields 16.
  unsigned char scratch[scratch_size + 16];
  while (count > 0) {
    std::size_t take = count < scratch_size ? count : scratch_size;
    int out_len = 0;
    if (EVP_EncryptUpdate(ctx, scratch, &out_len, reinterpret_cast<const unsigned char*>(data),
                          static_cast<int>(take)) != 1)
      return bulkio_result::error;
    // A short write may only fill the held partial block and yield nothing to pass on.
    if (out_len > 0) {
      bulkio_result r = downstream_->write(reinterpret_cast<const char*>(scratch), static_cast<std::size_t>(out_len));
      if (r != bulkio_result::ok) return r;
    }
    data += take;
    count -= take;
  }
  return bulkio_result::ok;
}

bulkio_result aes_output::finish() {
  if (finished_) return bulkio_result::error;
  // With no data written, the output is still the IV and one block of padding, 32 bytes.
  if (!started_) {
    bulkio_result r = start();
    if (r != bulkio_result::ok) return r;
  }
  finished_ = true;
  unsigned char last[32];
  int out_len = 0;
  if (EVP_EncryptFinal_ex(static_cast<EVP_CIPHER_CTX*>(ctx_), last, &out_len) != 1) return bulkio_result::error;
  return downstream_->write(reinterpret_cast<const char*>(last), static_cast<std::size_t>(out_len));
}

std::string aes_128_cbc_encrypt(std::string_view key, std::string_view data) {
  string_sink c;
  aes_output a(key, &c);
  if (a.write(data.data(), data.size()) != bulkio_result::ok || a.finish() != bulkio_result::ok)
    abort::abort("aes_128_cbc_encrypt: the cipher failed");
  return std::move(c.data());
}

}  // namespace zelvar::bulkio::crypt
