#pragma once
// File outputs of the byte-output layer: a sink over a C stream, and the
// output file that never looks finished unless it is.
//
// An output file at a path is written to a temporary file beside the target
// and renamed over it only after every byte, the stream's flush and its close
// succeeded; on failure, or when the object is dropped without `commit`, the
// temporary file is removed and the target is left as it was. Pipes,
// terminals and other non-regular files cannot be renamed into, so they are
// written directly; a failure there surfaces through the result codes. A
// symbolic link keeps pointing to the file, which gets the new content.
#include <cstdio>
#include <memory>
#include <string>

#include "base/result.h"
#include "pdf/bulkio.h"

namespace zelvar::bulkio::file {

// A sink over a C stream it does not own; a closed pipe gives broken_pipe.
class file_sink final : public sink {
 public:
  explicit file_sink(std::FILE* stream) : stream_(stream) {}
  bulkio_result write(const char* data, std::size_t count) override;

 private:
  std::FILE* stream_;
};

// The process's standard output.
file_sink& stdout_sink();

class output_file {
 public:
  // Opens the temporary file (or the target itself when it is not a regular
  // file or a new one); fails with the system's message.
  static result<std::unique_ptr<output_file>> open(const std::string& path);
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  sink& out() { return sink_; }
  // Flushes and closes the stream and, for a temporary file, renames it over
  // the target. On failure the temporary file is removed.
  result<void> commit();

 private:
  output_file(std::FILE* stream, std::string target, std::string temp);
  void discard();

  std::FILE* stream_;
  file_sink sink_;
  std::string target_;
  std::string temp_;  // empty: written directly
};

}  // namespace zelvar::bulkio::file
