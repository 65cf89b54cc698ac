// The spine of the process: start-up, the command line, the process-wide
// services, the guarded run of one command, tear-down and the exit status.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>

#include <libxml/parser.h>

#include "base/abort.h"
#include "curl/curl_ssl_lock.h"
#include "curl/start_up.h"
#include "engine/engine.h"
#include "fonts/job_fonts.h"
#include "frame/log_options.h"
#include "frame/options.h"
#include "frame/zelvar_main.h"
#include "base/io_error.h"
#include "log/lock.h"
#include "resource/loader.h"

namespace zelvar::zelvar_main {

namespace {

namespace loader = resource::loader;
namespace opts = options;

// The process exit status; every writer takes the lock.
std::mutex exit_status_mutex;
int exit_status = 0;

void set_exit_status(int status) {
  std::lock_guard<std::mutex> hold(exit_status_mutex);
  exit_status = status;
}

int get_exit_status() {
  std::lock_guard<std::mutex> hold(exit_status_mutex);
  return exit_status;
}

void fail(const log::log& g) {
  log::log_finished(g, log::finished::failure);
  set_exit_status(1);
}

// A command whose machinery is still to come ends with a plain error
// naming what is missing, never with a pretended success.
void not_built(const log::log& g, std::string_view what, bool job_like) {
  log::error(g, log::internal{}, std::string(what) + " is not built yet");
  if (job_like)
    fail(g);
  else
    set_exit_status(1);
}

void run_job_command(const log::log& g, const loader::loader& l, const engine::engine_options& engine_options,
                     const job::job& j) {
  engine::global_setup(g, engine_options);
  // Parsed while fontconfig may still be reading its configuration on the
  // thread prefetch_system_fonts started: get_system_fonts waits for it.
  const css::parser::env default_faces = fonts::parse_default_font_faces(g, l);
  auto system_fonts = engine::get_system_fonts(g, engine_options);
  if (!system_fonts) {
    log::error(g, log::internal{}, system_fonts.message());
    return fail(g);
  }
  auto made = engine::new_engine(g, l, engine_options, *system_fonts, default_faces);
  if (!made) {
    log::error(g, log::internal{}, made.message());
    return fail(g);
  }
  engine::engine e = std::move(made).value();
  // The font context is released on every way out, a throwing job included.
  struct release {
    engine::engine& e;
    ~release() { engine::free_engine(e); }
  } release_engine{e};
  engine::job_result result;
  {
    thread_pool::thread_pool pool;
    // The process ends with this job.
    result = engine::run_job(g, e, pool, j, engine::job_results::kept_until_exit);
    thread_pool::cancel_queued_tasks(pool);
    thread_pool::shut_down(pool);
  }
  if (result == engine::job_result::job_done)
    log::log_finished(g, log::finished::success);
  else
    fail(g);
}

void dispatch_command(const log::log& g, const loader::loader& l, bool structured,
                      const engine::engine_options& engine_options, const opts::command_t& command) {
  (void)structured;
  (void)engine_options;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, opts::command::version>) {
          print_version(log::is_debug(g));
        } else if constexpr (std::is_same_v<T, opts::command::scanfonts>) {
          not_built(g, "font scanning", false);
        } else if constexpr (std::is_same_v<T, opts::command::shell>) {
          not_built(g, "the script shell", false);
        } else if constexpr (std::is_same_v<T, opts::command::control>) {
          not_built(g, "control mode", false);
        } else if constexpr (std::is_same_v<T, opts::command::replay>) {
          not_built(g, "replaying a capture", true);
        } else {
          if (std::holds_alternative<resource::replay::replay_save>(loader::replay_options(l)))
            return not_built(g, "storing a capture", true);
          run_job_command(g, l, engine_options, c.job);
        }
      },
      command);
}

// Whether the pipe to our reader is gone: the run then ends the way a
// write to a closed pipe ends it.
bool is_broken_pipe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const io_error::io_error& error) {
    return error.error_number() == EPIPE;
  } catch (...) {
    return false;
  }
}

// Parallel downloads need the TLS library beneath libcurl to be safe from
// several threads; where it cannot be made so, downloads stay sequential.
// Yields whether locking was installed.
bool setup_tls_locking(const log::log& g, loader::loader& l) {
  auto threads = loader::parallel_threads(l);
  if (!threads || *threads <= 0) return false;
  const curl_ssl_lock::ssl_locks_result r = curl_ssl_lock::init(g);
  if (std::holds_alternative<curl_ssl_lock::ok>(r)) return true;
  if (const auto* e = std::get_if<curl_ssl_lock::error>(&r))
    log::warning(g, log::internal{}, "disabled parallel downloads: " + e->message);
  else
    log::debug(g, "disabled parallel downloads: " + std::get<curl_ssl_lock::disable_parallel_downloads>(r).message);
  l = loader::make_sequential(l);
  return false;
}

void close_standard_output(const log::log& g) {
  errno = 0;
  if (std::fclose(stdout) != 0) {
    log::error(g, log::internal{}, io_error::describe("error closing file: ", errno ? errno : EIO));
    set_exit_status(1);
  }
}

void run_command(std::string_view program_name, const log_options& log_opts,
                 const engine::engine_options& engine_options, const opts::command_t& command) {
  // The host's font configuration is the dearest part of a job's set-up
  // and needs nothing of the rest: it is read while the loader, the TLS
  // locking and the DTD catalog are set up.
  // Before any thread of ours starts: where libcurl's own start-up is not
  // thread-safe it must run while this thread is alone.
  curl::global_init_before_threads();
  if (std::holds_alternative<opts::command::job>(command)) engine::prefetch_system_fonts(engine_options);
  xmlInitParser();
  const log::log g = make_log(program_name, log_opts);

  auto created = loader::new_loader(g, engine_options.loader_options, engine_options.prefix,
                                    engine_options.prefix, engine_options.curdir);
  if (!created) {
    // Nothing of the command can run without a loader; that is a failure.
    log::error(g, log::internal{}, created.message());
    set_exit_status(1);
    close_standard_output(g);
    log::close_log(g);
    return;
  }
  loader::loader l = std::move(created).value();

  const bool tls_locking = setup_tls_locking(g, l);

  std::signal(SIGPIPE, SIG_IGN);
  std::exception_ptr escaped;
  try {
    dispatch_command(g, l, std::holds_alternative<server_log>(log_opts.log_type), engine_options, command);
  } catch (...) {
    escaped = std::current_exception();
  }
  std::signal(SIGPIPE, SIG_DFL);
  if (escaped) {
    log::internal_error(g, abort::exception_message(escaped));
    set_exit_status(1);
    if (is_broken_pipe(escaped)) std::raise(SIGPIPE);
  }
  if (tls_locking) curl_ssl_lock::cleanup();
  loader::free(l);
  close_standard_output(g);
  log::close_log(g);
}

void process_command_line(std::string_view program_name, const log::log& g,
                          const path_parser::parsed_path& curdir, const std::vector<std::string>& argv) {
  const std::vector<std::string> arguments(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());
  const std::string directory = program_directory(argv.empty() ? std::string_view{} : argv.front());
  const opts::options result = opts::process_options(g, directory, curdir, arguments);
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, opts::run>) {
          run_command(program_name, r.log_options, r.engine_options, r.command);
        } else if constexpr (std::is_same_v<T, opts::help>) {
          print_help();
        } else if constexpr (std::is_same_v<T, opts::credits>) {
          print_credits();
        } else if constexpr (std::is_same_v<T, opts::unknown>) {
          print_usage_hint();
        } else if constexpr (std::is_same_v<T, opts::error>) {
          log::error(g, log::internal{}, r.message);
          log::error(g, log::internal{}, try_help_text);
          set_exit_status(1);
        } else {
          log::error(g, log::internal{}, "error loading input list");
          set_exit_status(1);
        }
      },
      result);
}

}  // namespace

log_options default_log_options() { return log_options{stderr_log{}, log::verbosity{}, log::fail_opts{}}; }

log::log make_log(std::string_view program_name, const log_options& options) {
  const auto stderr_lock = log::lock::new_lock();
  const auto file_lock = log::lock::new_lock();
  const log::console_log::console_log console{std::string(program_name), stderr_lock};
  auto make = [&](std::shared_ptr<log::file_log::file_log> file, log::stderr_log err) {
    return log::new_log(options.log_fail_opts, options.log_verbosity, std::move(file), std::move(err));
  };
  if (const auto* f = std::get_if<file_log>(&options.log_type)) {
    auto opened = log::file_log::open_file_log(f->path, file_lock);
    if (opened) return make(*opened, log::no_stderr_log{});
    const log::log g = make(nullptr, console);
    log::error_in_file(g, f->path, opened.message());
    return g;
  }
  if (const auto* s = std::get_if<server_log>(&options.log_type)) {
    auto structured = log::server_log::new_server_log(s->type, stderr_lock);
    if (!s->path) return make(nullptr, structured);
    auto opened = log::file_log::open_file_log(*s->path, file_lock);
    if (opened) return make(*opened, structured);
    const log::log g = make(nullptr, structured);
    log::error_in_file(g, *s->path, opened.message());
    return g;
  }
  return make(nullptr, console);
}

std::string program_directory(std::string_view invoked_path) {
  // The real file of the running program, not the name it was started by:
  // started by bare name through PATH, the invoked path says nothing about
  // where the installation is.
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n > 0 && static_cast<std::size_t>(n) < exe.size()) {
    exe.resize(static_cast<std::size_t>(n));
    if (const auto slash = exe.rfind('/'); slash != std::string::npos) return exe.substr(0, slash + 1);
  }
  const auto slash = invoked_path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(invoked_path.substr(0, slash + 1));
}

result<path_parser::parsed_path> current_directory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() >= (1u << 20))
      return make_error(io_error::describe("could not read current directory: ", errno));
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  auto parsed = path_parser::parse_path(path_parser::path_format::unix_path_format, buffer);
  if (!parsed) return make_error("could not parse path: " + buffer);
  return parsed;
}

int main(std::string_view program_name, const std::vector<std::string>& argv) {
  std::signal(SIGPIPE, SIG_DFL);
  const log::log g = make_log(program_name, default_log_options());
  auto curdir = current_directory();
  if (!curdir) {
    log::error(g, log::internal{}, curdir.message());
    return 1;
  }
  try {
    process_command_line(program_name, g, *curdir, argv);
  } catch (...) {
    // Printing the help or usage failed, or something else escaped outside
    // a command's own guard: report it rather than end without a word.
    log::internal_error(g, abort::exception_message(std::current_exception()));
    set_exit_status(1);
  }
  return get_exit_status();
}

}  // namespace zelvar::zelvar_main
