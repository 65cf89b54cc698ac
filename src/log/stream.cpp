/*
 * Wraps C streams so that failed writes and flushes raise io_error.
 */
#include "log/stream.h"

#include <cerrno>

#include "base/io_error.h"

namespace zelvar::log {

namespace {
constexpr std::string_view write_failed = "error writing to output file: ";

[[noreturn]] void raise_write_error(std::FILE* file) {
  // Read before clearerr, which might change errno; EIO stands in when the C library gave no
  // reason.
  int error_number = errno != 0 ? errno : EIO;
  std::clearerr(file);
  io_error::raise(write_failed, error_number);
}
}  // namespace

void write_all(std::FILE* file, std::string_view text) {
  if (text.empty()) return;
  // Reset so that a code left by some earlier call is not reported as the cause.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) raise_write_error(file);
}

void flush_file(std::FILE* file) {
  errno = 0;
  if (std::fflush(file) != 0) raise_write_error(file);
}

void stdio_stream::write(std::string_view text) { write_all(file_, text); }

void stdio_stream::flush() { flush_file(file_); }

std::shared_ptr<out_stream> standard_error() {
  // Created once on first use, so all callers share one object.
  static const auto stream = std::make_shared<stdio_stream>(stderr);
  return stream;
}

std::shared_ptr<out_stream> standard_output() {
  static const auto stream = std::make_shared<stdio_stream>(stdout);
  return stream;
}

}  // namespace zelvar::log
