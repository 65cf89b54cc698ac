#include "curl/curl_ssl_lock.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <mutex>

#include "curl/binding.h"
#include "curl/http.h"

namespace zelvar::curl_ssl_lock {

namespace {

// The process-wide lock, made with OpenSSL's own allocator while an
// OpenSSL-family back end is in use.
std::mutex state_mutex;
CRYPTO_RWLOCK* openssl_lock = nullptr;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

ssl_locks_result init_for(const log::log& g, const std::optional<std::string>& backend, unsigned int curl_version) {
  if (!backend || backend->empty()) {
    log::debug(g, "no SSL backend");
    return ok{};
  }
  std::string name = http::header_name_lower(*backend);
  if (starts_with(name, "openssl") || starts_with(name, "libressl")) {
    log::debug(g, "init locking for OpenSSL");
    std::lock_guard lock(state_mutex);
    if (!openssl_lock) openssl_lock = CRYPTO_THREAD_lock_new();
    if (!openssl_lock) return error{"failed to initialise locking for OpenSSL"};
    return ok{};
  }
  if (starts_with(name, "nss")) {
    log::debug(g, "init locking for NSS");
    if (curl_version < 0x073202) return disable_parallel_downloads{"known problem with NSS backend"};
    return ok{};
  }
  if (starts_with(name, "gnutls")) {
    log::debug(g, "init locking for GnuTLS");
    return ok{};
  }
  if (starts_with(name, "schannel") || starts_with(name, "winssl")) {
    log::debug(g, "init locking for Schannel (WinSSL)");
    return ok{};
  }
  if (starts_with(name, "securetransport")) {
    log::debug(g, "init locking for SecureTransport");
    return ok{};
  }
  log::debug(g, "unknown SSL backend: " + quoted(name));
  return disable_parallel_downloads{"unsupported SSL backend"};
}

// Where libcurl's global set-up waits for the first request, its one TLS
// back end is named as the build's libcurl reported it, without opening
// libcurl (the first request logs, at debug level, a libcurl that differs);
// any other libcurl, one with several back ends among them, was opened and
// started at start-up (global_init_before_threads) and names the one it
// picked.
ssl_locks_result init(const log::log& g) {
  return init_for(g, curl::ssl_backend_text(), curl::version_number());
}

void cleanup() {
  std::lock_guard lock(state_mutex);
  if (openssl_lock) {
    CRYPTO_THREAD_lock_free(openssl_lock);
    openssl_lock = nullptr;
  }
}

}  // namespace zelvar::curl_ssl_lock
