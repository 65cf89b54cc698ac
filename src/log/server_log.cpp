/*
 * Turns log events into records, which are lists of fields, and either prints them as lines joined
 * by "|" or holds them in a buffer. Each event function first asks records whether the log's type
 * wants that kind, then passes its fields to emit; finished skips that question. take_buffered and
 * flush_buffered empty the buffer, the first into a list of lines and the second onto the stream.
 * Wherever both are taken, the shared lock comes before buffer_mutex_, an order that new code must
 * keep to avoid a deadlock.
 */
#include "log/server_log.h"

#include <algorithm>
#include <array>

#include "base/abort.h"

namespace zelvar::log::server_log {

namespace {

// Indexed by the level's number.
constexpr std::array<const char*, 5> level_codes = {"dbg", "inf", "wrn", "err", "err"};

const char* level_code(level l) {
  auto i = static_cast<std::size_t>(l);
  return i < level_codes.size() ? level_codes[i] : "err";
}

// The two flags say whether the event is wanted in normal and in progress mode. Buffered mode
// follows the normal flag, so status and progress records, passed as false and true, are neither
// printed nor buffered there; quiet mode refuses both.
bool records(const server_log& s, bool in_normal, bool in_progress) {
  switch (log_type(s)) {
    case server_log_type::server_log_normal:
    case server_log_type::server_log_buffered: return in_normal;
    case server_log_type::server_log_progress: return in_progress;
    case server_log_type::server_log_quiet: return false;
  }
  return false;
}

// Separators go between fields only, and an empty field keeps its place: "msg", "wrn", "" and
// "text" become "msg|wrn||text", so the text stays in the fourth position for an internal context.
std::string join(const server_msg& record) {
  std::string line;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) line += '|';
    line += record[i];
  }
  return line;
}

void print_record(out_stream& stream, const server_msg& record) {
  std::string line = join(record);
  // The line feed joins the text before the write, so a record goes out in one call; the flush
  // then passes it on at once instead of leaving it in the stream's buffer.
  line += '\n';
  stream.write(line);
  stream.flush();
}

}  // namespace

server_log::server_log(server_log_type type, std::shared_ptr<lock::lock> lock, std::shared_ptr<out_stream> stream)
    : type_(type), lock_(std::move(lock)), stream_(std::move(stream)) {}

std::shared_ptr<server_log> new_server_log(server_log_type type, std::shared_ptr<lock::lock> lock,
                                           std::shared_ptr<out_stream> stream) {
  return std::make_shared<server_log>(type, std::move(lock), std::move(stream));
}

server_log_type log_type(const server_log& s) { return s.type_; }

std::string context_field(const log_context& context) {
  struct visitor {
    std::string operator()(const internal&) const { return {}; }
    std::string operator()(const file& c) const { return write_source_file(c.source); }
    std::string operator()(const file_line& c) const {
      return write_source_file(c.source) + ":" + std::to_string(c.line);
    }
    std::string operator()(const font_family& c) const { return "font: " + c.family; }
    std::string operator()(const page& c) const { return "page " + std::to_string(c.number); }
  };
  return std::visit(visitor{}, context);
}

std::string escape_output(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The backslash is doubled so that the escapes stay unambiguous: a real line feed becomes \n,
    // while a backslash followed by the letter n in the text becomes \\n.
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

void emit(server_log& s, server_msg record) {
  // Messages and contexts arrive tidied, and script output escaped; names and
  // values of data records do not, so their line breaks become spaces here.
  for (auto& field : record) {
    // The record was taken by value, so its fields can be changed in place, and this happens
    // before the lock is taken to keep the locked part short.
    std::replace(field.begin(), field.end(), '\n', ' ');
    std::replace(field.begin(), field.end(), '\r', ' ');
  }
  lock::with_lock(s.lock_, [&] {
    if (s.type_ == server_log_type::server_log_buffered) {
      std::lock_guard guard(s.buffer_mutex_);
      s.buffer_.push_back(std::move(record));
    } else {
      print_record(*s.stream_, record);
    }
  });
}

void message(server_log& s, level l, const log_context& context, std::string_view text) {
  if (!records(s, true, true)) return;
  emit(s, {"msg", level_code(l), context_field(context), std::string(text)});
}

void output(server_log& s, std::string_view text) {
  if (!records(s, true, true)) return;
  // Script output shares the "msg" kind with messages but has "out" in place of a level and no
  // context field, so it has three fields where a message has four.
  emit(s, {"msg", "out", escape_output(text)});
}

void data(server_log& s, std::string_view name, std::string_view value) {
  if (!records(s, true, true)) return;
  emit(s, {"dat", std::string(name), std::string(value)});
}

void status(server_log& s, std::string_view text) {
  if (!records(s, false, true)) return;
  emit(s, {"sta", std::string(text)});
}

void progress(server_log& s, long long value) {
  if (!records(s, false, true)) return;
  emit(s, {"prg", std::to_string(value)});
}

void finished(server_log& s, zelvar::log::finished outcome) {
  // No call to records here: the outcome is emitted in every mode, quiet included, and in buffered
  // mode it joins the held records.
  emit(s, {"fin", outcome == zelvar::log::finished::success ? "success" : "failure"});
}

std::vector<std::string> take_buffered(server_log& s) {
  if (s.type_ != server_log_type::server_log_buffered) abort::abort("server_log is unbuffered");
  std::vector<server_msg> taken;
  lock::with_lock(s.lock_, [&] {
    std::lock_guard guard(s.buffer_mutex_);
    // Swapping with an empty list takes all records and empties the buffer in one step; the
    // joining below then runs without holding either lock.
    taken.swap(s.buffer_);
  });
  std::vector<std::string> lines;
  lines.reserve(taken.size());
  for (const auto& record : taken) lines.push_back(join(record));
  return lines;
}

void flush_buffered(server_log& s) {
  if (s.type_ != server_log_type::server_log_buffered) return;
  lock::with_lock(s.lock_, [&] {
    std::lock_guard guard(s.buffer_mutex_);
    // Records leave the buffer as they are printed, so a failed write loses
    // none of those not yet printed.
    std::size_t printed = 0;
    try {
      for (; printed < s.buffer_.size(); ++printed) print_record(*s.stream_, s.buffer_[printed]);
    } catch (...) {
      // `printed` grows only after print_record returns, so it counts the finished records. If the
      // third of five fails, it is 2: the first two are erased and three stay, beginning with the
      // one that failed.
      s.buffer_.erase(s.buffer_.begin(), s.buffer_.begin() + static_cast<std::ptrdiff_t>(printed));
      throw;
    }
    s.buffer_.clear();
  });
}

}  // namespace zelvar::log::server_log
