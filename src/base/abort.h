#pragma once
// The common exit for conditions that cannot happen, and the text of a caught
// exception.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvar::abort {

// A broken invariant. Its text names the procedure and the condition
// ("pack_docs: no input documents"); caught per job and per command.
class program_error : public std::runtime_error {
 public:
  explicit program_error(const std::string& message) : std::runtime_error(message) {}
};

// Raised by the byte-output layer when a write meets a closed pipe.
struct broken_pipe_exception : std::exception {
  const char* what() const noexcept override { return "Broken pipe"; }
};

[[noreturn]] void abort(std::string_view message);

// The message of a caught exception: the text of a program error, "Broken pipe"
// for a broken pipe, otherwise the exception's own description.
std::string exception_message(std::exception_ptr e);

}  // namespace zelvar::abort
