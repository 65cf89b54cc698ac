#pragma once
// The log settings taken from the command line, and the log they build.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "log/log.h"
#include "log/server_log.h"

namespace zelvar::zelvar_main {

// The console log on standard error.
struct stderr_log {
  friend bool operator==(const stderr_log&, const stderr_log&) = default;
};
// Only the --log file: nothing goes to standard error.
struct file_log {
  std::string path;
  friend bool operator==(const file_log&, const file_log&) = default;
};
// The structured log on standard error, and the --log file when given.
struct server_log {
  log::server_log::server_log_type type;
  std::optional<std::string> path;
  friend bool operator==(const server_log&, const server_log&) = default;
};
using log_type = std::variant<stderr_log, file_log, server_log>;

struct log_options {
  zelvar_main::log_type log_type;
  log::verbosity log_verbosity;
  log::fail_opts log_fail_opts;
  friend bool operator==(const log_options&, const log_options&) = default;
};

// The console log, normal verbosity, no fail-safe switch.
log_options default_log_options();

// The log of a command. A --log file that cannot be opened is reported on the
// console (or structured log), which then takes its messages.
log::log make_log(std::string_view program_name, const log_options& options);

}  // namespace zelvar::zelvar_main
