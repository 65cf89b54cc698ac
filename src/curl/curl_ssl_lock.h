#pragma once
// Whether the TLS library beneath libcurl may be used from several threads
// at once, so that downloads can run in parallel, and what it needs for that.
// Start-up asks once, when parallel downloads are configured, and cleans up
// at the end of the command.
#include <optional>
#include <string>
#include <variant>

#include "log/log.h"

namespace zelvar::curl_ssl_lock {

struct ok {
  friend bool operator==(const ok&, const ok&) = default;
};
struct error {
  std::string message;
  friend bool operator==(const error&, const error&) = default;
};
struct disable_parallel_downloads {
  std::string message;
  friend bool operator==(const disable_parallel_downloads&, const disable_parallel_downloads&) = default;
};
using ssl_locks_result = std::variant<ok, error, disable_parallel_downloads>;

// Asks libcurl for its TLS back end and prepares it.
ssl_locks_result init(const log::log& g);
// The same for a given back-end text (none for a build without TLS) and
// libcurl version number.
ssl_locks_result init_for(const log::log& g, const std::optional<std::string>& backend, unsigned int curl_version);
void cleanup();

}  // namespace zelvar::curl_ssl_lock
