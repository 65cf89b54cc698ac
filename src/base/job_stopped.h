#pragma once
// The exit of a job that cannot go on after an error it has logged itself.
#include <exception>

namespace zelvar::abort {

// Caught where the job is run: the job ends as failed and writes nothing,
// with no further message.
struct job_stopped : std::exception {
  const char* what() const noexcept override { return "job stopped"; }
};

}  // namespace zelvar::abort
