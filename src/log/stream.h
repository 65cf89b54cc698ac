#pragma once
// Where the log's lines go: standard error, standard output or a log file.
// Writes go through the C streams, so they keep their order with everything
// else the program prints there. A failed write raises io_error with the
// text "error writing to output file: " and the system's description.
#include <cstdio>
#include <memory>
#include <string_view>

namespace zelvar::log {

class out_stream {
 public:
  virtual ~out_stream() = default;
  virtual void write(std::string_view text) = 0;
  virtual void flush() = 0;
};

// A C stream the program does not own (stdout, stderr).
class stdio_stream : public out_stream {
 public:
  explicit stdio_stream(std::FILE* file) : file_(file) {}
  void write(std::string_view text) override;
  void flush() override;

 private:
  std::FILE* file_;
};

std::shared_ptr<out_stream> standard_error();
std::shared_ptr<out_stream> standard_output();

// Writes `text` whole to `file`; raises io_error on failure.
void write_all(std::FILE* file, std::string_view text);
// Flushes `file`; raises io_error on failure.
void flush_file(std::FILE* file);

}  // namespace zelvar::log
