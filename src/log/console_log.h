#pragma once
// The default standard-error output: one human-readable line per call, each
// beginning with the program name.
#include <memory>
#include <string>
#include <string_view>

#include "log/context.h"
#include "log/lock.h"
#include "log/stream.h"

namespace zelvar::log::console_log {

struct console_log {
  std::string progname;
  std::shared_ptr<lock::lock> lock;  // the standard-error lock
  std::shared_ptr<out_stream> stream = standard_error();
};

// The context part of a message line ("style.css:12: ", "font 'Serif': ",
// "page 3: ", nothing for internal).
std::string context_part(const log_context& context);
// "debug: ", nothing for info, "warning: ", "error: ", "internal error: ".
std::string_view level_prefix(level l);
// A message line without the program name: context part, level prefix, text.
// The file log writes the same.
std::string message_text(level l, const log_context& context, std::string_view message);

// The text with every line feed and carriage return written as the visible
// escapes "\n" and "\r", and every other character as it is: text from a
// document must not start a line of its own, which could pass for a message
// of the program's. The console and the file log write every line this way.
std::string escape_line_breaks(std::string_view text);

void message(const console_log& c, level l, const log_context& context, std::string_view text);
void status(const console_log& c, std::string_view text);
void data(const console_log& c, std::string_view name, std::string_view value);
void finished(const console_log& c, zelvar::log::finished outcome);
// Writes `text`, its line breaks escaped, and a line feed under the
// console's lock, as one line.
void write_line(const console_log& c, std::string_view text);

}  // namespace zelvar::log::console_log
