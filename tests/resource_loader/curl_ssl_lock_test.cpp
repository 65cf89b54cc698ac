// The TLS back end decides whether downloads may run in parallel.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "curl/binding.h"
#include "curl/curl_ssl_lock.h"
#include "curl/version_info.h"
#include "support.h"

namespace zelvar::curl_ssl_lock {
namespace {

TEST(CurlSslLock, BackEnds) {
  struct row {
    std::optional<std::string> backend;
    unsigned int version;
    ssl_locks_result expected;
    const char* debug;
  } rows[] = {
      {std::nullopt, 0x075800, ok{}, "debug: no SSL backend"},
      {"OpenSSL/1.1.1w", 0x075800, ok{}, "debug: init locking for OpenSSL"},
      {"LibreSSL/3.8", 0x075800, ok{}, "debug: init locking for OpenSSL"},
      {"NSS/3.26", 0x073201, disable_parallel_downloads{"known problem with NSS backend"}, "debug: init locking for NSS"},
      {"NSS/3.26", 0x073202, ok{}, "debug: init locking for NSS"},
      {"GnuTLS/3.7.9", 0x075800, ok{}, "debug: init locking for GnuTLS"},
      {"WinSSL", 0x075800, ok{}, "debug: init locking for Schannel (WinSSL)"},
      {"mbedTLS/\"3\"", 0x075800, disable_parallel_downloads{"unsupported SSL backend"},
       "debug: unknown SSL backend: \"mbedtls/\\\"3\\\"\""},
  };
  for (const auto& r : rows) {
    test::captured_log log;
    EXPECT_EQ(init_for(log.g, r.backend, r.version), r.expected) << r.backend.value_or("none");
    EXPECT_NE(log.text().find(r.debug), std::string::npos) << log.text();
  }
  cleanup();
  cleanup();
}

TEST(CurlSslLock, ThisBuildAllowsParallelDownloads) {
  test::captured_log log;
  EXPECT_EQ(init(log.g), ssl_locks_result{ok{}}) << log.text();
  cleanup();
}

// The back end and version the TLS locking is chosen from may be the build's
// libcurl's, read when it was configured: they must be the running one's.
TEST(CurlSslLock, NamesTheRunningLibcurlsBackEnd) {
  const curl_version_info_data* info = curl::version_info();
  ASSERT_NE(info, nullptr);
  const std::string running = info->ssl_version ? info->ssl_version : "";
  EXPECT_EQ(curl::ssl_backend_text().value_or(""), running);
  EXPECT_EQ(curl::version_number(), info->version_num);
}

}  // namespace
}  // namespace zelvar::curl_ssl_lock
