/*
 * Builds the loader's message text and logs it with internal context; a library whose take_failure
 * yields no value logs nothing.
 */
#include "log/library_log.h"

#include <string>

namespace zelvar::log {

void library_message(const log& g, level l, std::string_view name, std::string_view message) {
  log_message(g, l, internal{}, "dynamic library loader (" + std::string(name) + "): " + std::string(message));
}

void report_library(const log& g, shared_library::library& lib) {
  if (auto failure = lib.take_failure()) library_message(g, level::warning, lib.soname(), *failure);
}

}  // namespace zelvar::log
