#pragma once
// The machine-readable standard-error output: one line per event, fields
// joined by "|", the first naming the kind of record ("msg", "dat", "sta",
// "prg", "fin"). In the buffered mode the records are held until control
// mode takes them or the log is closed.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log/context.h"
#include "log/lock.h"
#include "log/stream.h"

namespace zelvar::log::server_log {

enum class server_log_type {
  server_log_normal = 0,
  server_log_quiet = 1,
  server_log_progress = 2,
  server_log_buffered = 3,
};

// One record: its fields.
using server_msg = std::vector<std::string>;

class server_log {
 public:
  server_log(server_log_type type, std::shared_ptr<lock::lock> lock, std::shared_ptr<out_stream> stream);
  server_log(const server_log&) = delete;
  server_log& operator=(const server_log&) = delete;

 private:
  friend server_log_type log_type(const server_log&);
  friend void emit(server_log&, server_msg);
  friend std::vector<std::string> take_buffered(server_log&);
  friend void flush_buffered(server_log&);
  server_log_type type_;
  std::shared_ptr<lock::lock> lock_;  // the standard-error lock
  std::shared_ptr<out_stream> stream_;
  // Only the buffered mode keeps records, oldest first. The standard-error
  // lock already serialises emitters; the mutex keeps the buffer whole when
  // a log was made without a lock.
  std::mutex buffer_mutex_;
  std::vector<server_msg> buffer_;
};

std::shared_ptr<server_log> new_server_log(server_log_type type, std::shared_ptr<lock::lock> lock,
                                           std::shared_ptr<out_stream> stream = standard_error());
server_log_type log_type(const server_log& s);

// The context field: the source-file text, with ":" and the line for a
// line; "font: " and the family; "page " and the number; empty for internal.
std::string context_field(const log_context& context);
// Backslash doubled, line feed and carriage return as "\n" and "\r".
std::string escape_output(std::string_view text);

void message(server_log& s, level l, const log_context& context, std::string_view text);
void output(server_log& s, std::string_view text);
void data(server_log& s, std::string_view name, std::string_view value);
void status(server_log& s, std::string_view text);
void progress(server_log& s, long long value);
void finished(server_log& s, zelvar::log::finished outcome);

// Records the line, or prints it and flushes the stream, under the lock. No
// line break inside a field reaches the stream, so document text can never
// make a line that reads as a record of its own.
void emit(server_log& s, server_msg record);

// The held records as lines, oldest first, and an empty buffer; raises the
// program error "server_log is unbuffered" without a buffer.
std::vector<std::string> take_buffered(server_log& s);
// Prints what the buffer still holds, oldest first; nothing when unbuffered.
void flush_buffered(server_log& s);

}  // namespace zelvar::log::server_log
