/*
 * Appends timestamped lines to a C stream owned by file_log. The writers for messages, status,
 * stats and the outcome build their text and pass it to write_line, which does the locking,
 * stamping, writing and flushing. A null file_ means closed: write_line and close_file_log test it
 * under the lock, so lines from threads still holding the log are dropped after closing.
 */
#include "log/file_log.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "base/io_error.h"
#include "log/console_log.h"
#include "log/stream.h"

namespace zelvar::log::file_log {

namespace {

constexpr std::array<const char*, 7> weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
const char* name_of(const std::array<const char*, N>& names, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

}  // namespace

std::tm local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

std::string write_timestamp(const std::tm& t) {
  char buffer[64];
  // tm_year counts from 1900, so 124 gives 2024; the sum is made in long long so that a large
  // tm_year cannot overflow int.
  long long year = 1900LL + t.tm_year;
  std::snprintf(buffer, sizeof buffer, "%s %s%3d %02d:%02d:%02d %lld", name_of(weekdays, t.tm_wday),
                name_of(months, t.tm_mon), t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, year);
  return buffer;
}

file_log::file_log(std::FILE* file, std::shared_ptr<lock::lock> lock, clock now)
    : file_(file), lock_(std::move(lock)), now_(std::move(now)) {}

file_log::~file_log() {
  if (file_) std::fclose(file_);
}

void write_line(file_log& f, std::string_view text) {
  lock::with_lock(f.lock_, [&] {
    if (!f.file_) return;
    // The time is read inside the lock, so timestamps follow the order of
    // the lines.
    std::string line = write_timestamp(f.now_());
    line += ": ";
    line += console_log::escape_line_breaks(text);
    line += '\n';
    write_all(f.file_, line);
    flush_file(f.file_);
  });
}

result<std::shared_ptr<file_log>> open_file_log(const std::string& path, std::shared_ptr<lock::lock> lock,
                                                clock now) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (!file) return make_error(io_error::describe("can't append to file: ", errno != 0 ? errno : EIO));
  auto f = std::make_shared<file_log>(file, std::move(lock), std::move(now));
  try {
    // If this first line cannot be written, the error becomes the result and f, the only owner,
    // closes the file as it goes out of scope.
    write_line(*f, "---- begin");
  } catch (const io_error::io_error& e) {
    return make_error(e.what());
  }
  return f;
}

void close_file_log(file_log& f) {
  write_line(f, "---- end");
  lock::with_lock(f.lock_, [&] {
    if (!f.file_) return;
    std::FILE* file = f.file_;
    // Cleared before fclose, because the stream is unusable afterwards even when fclose fails; the
    // destructor then has nothing left to close a second time.
    f.file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) io_error::raise("error closing file: ", errno != 0 ? errno : EIO);
  });
}

void message(file_log& f, level l, const log_context& context, std::string_view text) {
  write_line(f, console_log::message_text(l, context, text));
}

void status(file_log& f, std::string_view text) { write_line(f, text); }

void stats(file_log& f, std::string_view name, std::string_view value) {
  std::string text = "stats: ";
  text += name;
  text += ": ";
  text += value;
  write_line(f, text);
}

void finished(file_log& f, zelvar::log::finished outcome) {
  write_line(f, outcome == zelvar::log::finished::success ? "finished: success" : "finished: failure");
}

}  // namespace zelvar::log::file_log
