#pragma once
// The log handle passed to nearly every operation. It filters messages by
// verbosity, tidies their text and hands them to at most two outputs: the
// standard-error output (console, structured log or nothing) and the optional
// file log. It also carries the fail-safe settings and the fail-safe status,
// which any stage raises when a problem of an enabled kind occurs.
//
// The handle is an immutable value; copies share the status cell and the
// outputs. The two outputs are serialised by two distinct locks and no code
// holds both: a message takes the standard-error lock, releases it, then
// takes the file-log lock.
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "log/console_log.h"
#include "log/context.h"
#include "log/file_log.h"
#include "log/lock.h"
#include "log/server_log.h"
#include "log/stream.h"

namespace zelvar::log {

struct fail_opts {
  bool fail_dropped_content = false;
  bool fail_missing_resources = false;
  bool fail_missing_glyphs = false;
  bool fail_stripped_transparency = false;
  bool fail_pdf_profile_error = false;
  bool fail_pdf_tag_error = false;
  friend auto operator<=>(const fail_opts&, const fail_opts&) = default;
};

// Each kind is enabled by the fail_opts field of the same name.
enum class fail_type {
  dropped_content_fail = 0,
  missing_resources_fail = 1,
  missing_glyphs_fail = 2,
  stripped_transparency_fail = 3,
  pdf_profile_error_fail = 4,
  pdf_tag_error_fail = 5,
};

enum class verbosity_base { normal = 0, verbose = 1, debug = 2 };

// Read by the CSS warning collector, never by the log itself.
enum class verbosity_option { no_warn_css_unknown, no_warn_css_unsupported, no_warn_css_other };

struct verbosity {
  verbosity_base base = verbosity_base::normal;
  std::set<verbosity_option> options;
  friend auto operator<=>(const verbosity&, const verbosity&) = default;
};

struct no_stderr_log {};
using stderr_log =
    std::variant<no_stderr_log, console_log::console_log, std::shared_ptr<server_log::server_log>>;

struct log {
  fail_opts log_fail_opts;
  // Written by any thread (loader, layout, writer, scripts): an atomic cell.
  std::shared_ptr<std::atomic<bool>> log_fail_status;
  verbosity log_verbosity;
  std::shared_ptr<file_log::file_log> log_file;  // may be null
  stderr_log log_stderr;
  // Where script output lines go when the standard-error output is not a
  // structured log: standard output, unless the job's own output took it.
  std::shared_ptr<out_stream> log_output;
  std::shared_ptr<lock::lock> log_output_lock;  // none for standard output
};

log new_log(fail_opts opts, verbosity v, std::shared_ptr<file_log::file_log> file, stderr_log err,
            std::shared_ptr<out_stream> output = standard_output());

bool level_shown(const verbosity& v, level l);

void log_message(const log& g, level l, const log_context& context, std::string_view message);
void error(const log& g, const log_context& context, std::string_view message);
void warning(const log& g, const log_context& context, std::string_view message);
void info(const log& g, std::string_view message);
void debug(const log& g, std::string_view message);
void internal_error(const log& g, std::string_view message);
void error_in_file(const log& g, std::string_view file_name, std::string_view message);
void warning_in_file(const log& g, std::string_view file_name, std::string_view message);

// A status line such as "Loading document...": on the console and in the
// file log only with --verbose or --debug; a structured log records it only
// in progress mode.
void status(const log& g, std::string_view text);
void progress(const log& g, long long value);
void data(const log& g, std::string_view name, std::string_view value);
void output_line(const log& g, std::string_view text);
void log_finished(const log& g, finished outcome);

// A copy for a job whose own output goes to standard output: its script
// output lines go to standard error instead, so they never end up inside
// the document.
log divert_output_lines(const log& g);

std::vector<std::string> take_buffered_lines(const log& g);
void close_log(const log& g);

void note_failure(const log& g, fail_type kind);
bool get_fail_status(const log& g);
void set_fail_status(const log& g, bool value);

bool has_verbosity_option(const log& g, verbosity_option option);
bool is_debug(const log& g);
bool is_progress_log(const log& g);
log quieten(const log& g);

}  // namespace zelvar::log
