#pragma once
// The timestamped record of a run in the file named by --log. The file is
// opened for appending, so successive runs accumulate, each framed by a
// "---- begin" and a "---- end" line.
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "log/context.h"
#include "log/lock.h"
#include "base/result.h"

namespace zelvar::log::file_log {

// The local time at the moment of writing; tests put a fixed time in its place.
using clock = std::function<std::tm()>;
std::tm local_time_now();

class file_log {
 public:
  file_log(std::FILE* file, std::shared_ptr<lock::lock> lock, clock now);
  ~file_log();
  file_log(const file_log&) = delete;
  file_log& operator=(const file_log&) = delete;

 private:
  friend void write_line(file_log&, std::string_view);
  friend void close_file_log(file_log&);
  std::FILE* file_;  // null once closed
  std::shared_ptr<lock::lock> lock_;
  clock now_;
};

// "Wed Jun  5 09:03:07 2024": weekday, month, day right-aligned in three
// places, time and the year in full.
std::string write_timestamp(const std::tm& t);

// Opens `path` for appending and writes "---- begin"; on failure the text
// "can't append to file: " and the system's description, with nothing written.
result<std::shared_ptr<file_log>> open_file_log(const std::string& path, std::shared_ptr<lock::lock> lock,
                                                clock now = local_time_now);
// Writes "---- end" and closes the file; later lines are dropped.
void close_file_log(file_log& f);

void message(file_log& f, level l, const log_context& context, std::string_view text);
void status(file_log& f, std::string_view text);
void stats(file_log& f, std::string_view name, std::string_view value);
void finished(file_log& f, zelvar::log::finished outcome);
// One line: the timestamp, ": ", the text with its line breaks escaped and a
// line feed, under the lock.
void write_line(file_log& f, std::string_view text);

}  // namespace zelvar::log::file_log
