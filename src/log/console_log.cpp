/*
 * Builds one line of text for each log event and writes it to the console's stream. The four event
 * functions all pass through write_program_line, which puts the program name in front, and then
 * write_line, which escapes line breaks and writes under the lock. The functions that compose
 * message text use no console state.
 */
#include "log/console_log.h"

namespace zelvar::log::console_log {

// The visitor has one overload per alternative, so a new context type does not compile until its
// text is decided here.
std::string context_part(const log_context& context) {
  struct visitor {
    std::string operator()(const internal&) const { return {}; }
    std::string operator()(const file& c) const { return write_source_file(c.source) + ": "; }
    std::string operator()(const file_line& c) const {
      return write_source_file(c.source) + ":" + std::to_string(c.line) + ": ";
    }
    std::string operator()(const font_family& c) const { return "font '" + c.family + "': "; }
    std::string operator()(const page& c) const { return "page " + std::to_string(c.number) + ": "; }
  };
  return std::visit(visitor{}, context);
}

// A value outside the five enumerators reaches the last return and gets no prefix.
std::string_view level_prefix(level l) {
  switch (l) {
    case level::debug: return "debug: ";
    case level::info: return "";
    case level::warning: return "warning: ";
    case level::error: return "error: ";
    case level::abort: return "internal error: ";
  }
  return "";
}

// The context comes before the level, as in "style.css:12: warning: text".
std::string message_text(level l, const log_context& context, std::string_view message) {
  std::string out = context_part(context);
  out += level_prefix(l);
  out += message;
  return out;
}

std::string escape_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '\n')
      out += "\\n";
    else if (ch == '\r')
      out += "\\r";
    else
      out += ch;
  }
  return out;
}

void write_line(const console_log& c, std::string_view text) {
  // The whole line goes out in one write, so even a stream shared with
  // writers that take no lock gets whole lines.
  std::string line = escape_line_breaks(text);
  // Added after the escaping; earlier, it would itself be turned into a visible "\n".
  line += '\n';
  lock::with_lock(c.lock, [&] { c.stream->write(line); });
}

namespace {
void write_program_line(const console_log& c, std::string_view text) {
  std::string line = c.progname;
  line += ": ";
  line += text;
  write_line(c, line);
}
}  // namespace

void message(const console_log& c, level l, const log_context& context, std::string_view text) {
  write_program_line(c, message_text(l, context, text));
}

void status(const console_log& c, std::string_view text) { write_program_line(c, text); }

void data(const console_log& c, std::string_view name, std::string_view value) {
  std::string text(name);
  text += ": ";
  text += value;
  write_program_line(c, text);
}

void finished(const console_log& c, zelvar::log::finished outcome) {
  write_program_line(c, outcome == zelvar::log::finished::success ? "Finished: success" : "Finished: failure");
}

}  // namespace zelvar::log::console_log
