/*
 * Routes each event from the log handle to its outputs. A message is counted, filtered by
 * verbosity, tidied once, then sent to the structured log or the console, whichever log_stderr
 * holds, and after that to the file log if there is one. Status lines, data, outcomes and script
 * output take similar routes with their own conditions. The handle is passed as const, yet the
 * fail status can change through it, since it lives in a shared atomic cell.
 */
#include "log/log.h"
#include "log/message_count.h"

#include <utility>

#include "base/carried.h"

namespace zelvar::log {

namespace {

// Null when log_stderr holds another alternative, so callers use the result both as the test and
// as the pointer. The pointer is borrowed and lives as long as some handle keeps the server_log.
server_log::server_log* structured(const log& g) {
  auto* s = std::get_if<std::shared_ptr<server_log::server_log>>(&g.log_stderr);
  return s ? s->get() : nullptr;
}

const console_log::console_log* console(const log& g) {
  return std::get_if<console_log::console_log>(&g.log_stderr);
}

bool verbose(const log& g) { return g.log_verbosity.base != verbosity_base::normal; }

// Maps each kind to its own switch in the options; a value outside the enumeration counts as not
// enabled.
bool enabled(const fail_opts& o, fail_type kind) {
  switch (kind) {
    case fail_type::dropped_content_fail: return o.fail_dropped_content;
    case fail_type::missing_resources_fail: return o.fail_missing_resources;
    case fail_type::missing_glyphs_fail: return o.fail_missing_glyphs;
    case fail_type::stripped_transparency_fail: return o.fail_stripped_transparency;
    case fail_type::pdf_profile_error_fail: return o.fail_pdf_profile_error;
    case fail_type::pdf_tag_error_fail: return o.fail_pdf_tag_error;
  }
  return false;
}

}  // namespace

log new_log(fail_opts opts, verbosity v, std::shared_ptr<file_log::file_log> file, stderr_log err,
            std::shared_ptr<out_stream> output) {
  // The fail status starts as false in a fresh cell, so two logs made here never share a status,
  // while copies of one log do. The final nullptr leaves output lines without a lock.
  return log{opts, std::make_shared<std::atomic<bool>>(false), std::move(v), std::move(file), std::move(err),
             std::move(output), nullptr};
}

bool level_shown(const verbosity& v, level l) {
  switch (v.base) {
    // This comparison relies on the order of the level enumeration: everything from warning
    // upwards is shown.
    case verbosity_base::normal: return l >= level::warning;
    case verbosity_base::verbose: return l != level::debug;
    case verbosity_base::debug: return true;
  }
  return true;
}

namespace {
// Carried onto a fresh stack, so that a memo around a deep walk sees the
// messages logged below the point where the walk moved threads.
struct message_tally {
  std::uint64_t count = 0;
};
// Hands out a reference to the carried tally, so that log_message can increment the same count
// that messages_logged reads.
std::uint64_t& message_count() { return stack_guard::carried<message_tally>().count; }
}  // namespace

std::uint64_t messages_logged() { return message_count(); }

void log_message(const log& g, level l, const log_context& context, std::string_view message) {
  // Counted before the verbosity test, so a caller comparing messages_logged before and after some
  // work also notices messages that were filtered out. If the count goes from 7 to 8, the work
  // said something even if nothing was printed.
  ++message_count();
  if (!level_shown(g.log_verbosity, l)) return;
  // Tidying comes after the filter, so a hidden message costs no text work, and both outputs
  // receive the same tidied text.
  std::string text = tidy(message);
  log_context where = tidy(context);
  if (auto* s = structured(g)) server_log::message(*s, l, where, text);
  else if (auto* c = console(g)) console_log::message(*c, l, where, text);
  if (g.log_file) file_log::message(*g.log_file, l, where, text);
}

void error(const log& g, const log_context& context, std::string_view message) {
  log_message(g, level::error, context, message);
}

void warning(const log& g, const log_context& context, std::string_view message) {
  log_message(g, level::warning, context, message);
}

void info(const log& g, std::string_view message) { log_message(g, level::info, internal{}, message); }

void debug(const log& g, std::string_view message) { log_message(g, level::debug, internal{}, message); }

void internal_error(const log& g, std::string_view message) {
  log_message(g, level::abort, internal{}, message);
}

void error_in_file(const log& g, std::string_view file_name, std::string_view message) {
  log_message(g, level::error, file{filename{std::string(file_name)}}, message);
}

void warning_in_file(const log& g, std::string_view file_name, std::string_view message) {
  log_message(g, level::warning, file{filename{std::string(file_name)}}, message);
}

void status(const log& g, std::string_view text) {
  std::string tidied = tidy(text);
  // The structured log gets the status at any verbosity and decides by its own type whether to
  // record it; the verbosity test here applies to the console and the file log.
  if (auto* s = structured(g)) server_log::status(*s, tidied);
  else if (auto* c = console(g); c && verbose(g)) console_log::status(*c, tidied);
  if (g.log_file && verbose(g)) file_log::status(*g.log_file, tidied);
}

void progress(const log& g, long long value) {
  if (auto* s = structured(g)) server_log::progress(*s, value);
}

void data(const log& g, std::string_view name, std::string_view value) {
  if (auto* s = structured(g)) server_log::data(*s, name, value);
  else if (auto* c = console(g)) console_log::data(*c, name, value);
  if (g.log_file) file_log::stats(*g.log_file, name, value);
}

void output_line(const log& g, std::string_view text) {
  if (auto* s = structured(g)) {
    // A structured log frames script output as a record of its own, so the raw line must not be
    // written to log_output as well.
    server_log::output(*s, text);
    return;
  }
  std::string line(text);
  line += '\n';
  // One write per line: standard output takes no lock, and a whole write
  // keeps lines of different threads apart.
  const auto& stream = g.log_output ? g.log_output : standard_output();
  lock::with_lock(g.log_output_lock, [&] { stream->write(line); });
}

log divert_output_lines(const log& g) {
  log copy = g;
  if (auto* c = console(g)) {
    // Stream and lock are taken over together, so that script lines wait on the same lock as the
    // console's own. With a structured log the other branch runs, but output_line never reaches
    // these two fields then.
    copy.log_output = c->stream;
    copy.log_output_lock = c->lock;
  } else {
    copy.log_output = standard_error();
    copy.log_output_lock = nullptr;
  }
  return copy;
}

void log_finished(const log& g, finished outcome) {
  if (auto* s = structured(g)) server_log::finished(*s, outcome);
  else if (auto* c = console(g); c && verbose(g)) console_log::finished(*c, outcome);
  // Unlike status, the outcome goes to the file log at every verbosity; only the console line
  // needs verbose or debug.
  if (g.log_file) file_log::finished(*g.log_file, outcome);
}

std::vector<std::string> take_buffered_lines(const log& g) {
  // The structured log must be of the buffered type here, because take_buffered aborts on any
  // other; without a structured log the result is simply empty.
  if (auto* s = structured(g)) return server_log::take_buffered(*s);
  return {};
}

void close_log(const log& g) {
  // Closing acts on the shared file_log, so every copy of this handle stops writing to the file
  // too.
  if (g.log_file) file_log::close_file_log(*g.log_file);
  if (auto* s = structured(g)) server_log::flush_buffered(*s);
}

void note_failure(const log& g, fail_type kind) {
  // Only ever raises the status: a kind that is not enabled leaves an earlier true in place, and
  // clearing it takes set_fail_status.
  if (enabled(g.log_fail_opts, kind)) g.log_fail_status->store(true);
}

bool get_fail_status(const log& g) { return g.log_fail_status->load(); }

void set_fail_status(const log& g, bool value) { g.log_fail_status->store(value); }

bool has_verbosity_option(const log& g, verbosity_option option) {
  return g.log_verbosity.options.contains(option);
}

bool is_debug(const log& g) { return g.log_verbosity.base == verbosity_base::debug; }

bool is_progress_log(const log& g) {
  auto* s = structured(g);
  return s && server_log::log_type(*s) == server_log::server_log_type::server_log_progress;
}

log quieten(const log& g) {
  // Only verbose is lowered, which hides info messages and keeps warnings; a debug log stays
  // complete and a normal one has nothing to lower.
  if (g.log_verbosity.base != verbosity_base::verbose) return g;
  log copy = g;
  copy.log_verbosity.base = verbosity_base::normal;
  return copy;
}

}  // namespace zelvar::log
