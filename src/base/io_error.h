#pragma once
// The error raised when reading or writing a stream fails. Its text is a
// fixed prefix and the system's description of the failure ("error writing
// to output file: Broken pipe"); the error number is kept so that callers can
// tell a closed pipe from other failures.
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvar::io_error {

class io_error : public std::runtime_error {
 public:
  io_error(const std::string& message, int error_number)
      : std::runtime_error(message), error_number_(error_number) {}
  int error_number() const { return error_number_; }

 private:
  int error_number_;
};

// `prefix` followed by the system's text for `error_number`.
std::string describe(std::string_view prefix, int error_number);

// Throws io_error with `prefix` followed by the system's text for `error_number`.
[[noreturn]] void raise(std::string_view prefix, int error_number);

}  // namespace zelvar::io_error
