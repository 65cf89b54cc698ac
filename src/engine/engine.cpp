#include "engine/engine.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <list>
#include <mutex>
#include <utility>

#include "base/abort.h"
#include "base/canon.h"
#include "base/isodate.h"
#include "base/job_stopped.h"
#include "base/stage_clock.h"
#include "css/syntax/units.h"
#include "engine/heap_pages.h"
#include "fonts/job_fonts.h"
#include "pack/breakers/line_scan.h"
#include "pack/furniture/page_floats.h"
#include "pdf/bulkio.h"
#include "pdf/file.h"
#include "xmlbind/entity_loader.h"

namespace zelvar::engine {

namespace loader = resource::loader;

namespace {

std::mutex stages_mutex;
stages& stage_table() {
  static stages table;
  return table;
}

// Page painting is still to come: every page then fails with its own
// "not built yet" message, so nothing is written.
std::unique_ptr<writepdf::page_painter> painter_for(const fonts::fonts& f) {
  const auto& make = job_stages().page_painter;
  if (make)
    if (auto p = make(f)) return p;
  return std::make_unique<writepdf::unbuilt_page_painter>();
}

// The first guard of a job: everything up to the writer's input.
std::optional<write_outputs_info> load_and_convert(const log::log& g, const loader::loader& l,
                                                   const fonts::fonts& f, const job::job& j) {
  auto inputs = load_and_prepare(g, l, f, j);
  if (!inputs) return std::nullopt;
  if (!job_stages().pack_docs) {
    // Loading, styling and preparation have had their say; layout cannot.
    log::error(g, log::internal{}, "pagination is not built yet");
    return std::nullopt;
  }
  return convert(g, l, f, std::move(*inputs));
}

std::string seconds(std::int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  return text;
}

// The process's CPU time, all threads, and its peak resident memory in
// kilobytes.
std::pair<std::int64_t, long> process_usage() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return {0, 0};
  const auto ns = [](const timeval& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_usec * 1000; };
  return {ns(u.ru_utime) + ns(u.ru_stime), u.ru_maxrss};
}

// With debug messages a job records the time of each stage and logs the
// split when it ends, however it ends, so that a slow conversion names the
// stage that overran.
class stage_timing {
 public:
  explicit stage_timing(const log::log& g) : g_(g), on_(log::is_debug(g)) {
    if (!on_) return;
    stage_clock::start_recording();
    wall_start_ = std::chrono::steady_clock::now();
    startup_wall_ = stage_clock::wall_since_start_ns();
    cpu_start_ = process_usage().first;
  }
  ~stage_timing() {
    if (!on_) return;
    stage_clock::stop_recording();
    try {
      report();
    } catch (...) {
      // A report that cannot be logged must not turn a finished job into a
      // failure.
    }
  }
  stage_timing(const stage_timing&) = delete;
  stage_timing& operator=(const stage_timing&) = delete;

 private:
  void report() const {
    using stage_clock::stage;
    // Set-up before the first job (installed fonts, the default style
    // sheet, the command line) is paid by every conversion too; later jobs
    // of the same process do not pay it again.
    static std::atomic<bool> startup_reported{false};
    if (!startup_reported.exchange(true))
      log::debug(g_, "time: start-up before the job " + seconds(startup_wall_) + " (CPU " + seconds(cpu_start_) + ")");
    for (int i = 0; i < stage_clock::stage_count; ++i) {
      const auto s = static_cast<stage>(i);
      const stage_clock::totals t = stage_clock::read(s);
      std::string line = "time: " + std::string(stage_clock::stage_name(s)) + " " + seconds(t.wall_ns);
      if (t.cpu_ns > 0) line += " (CPU " + seconds(t.cpu_ns) + ")";
      if (s == stage::shaping || s == stage::hyphenation)
        line += " in " + std::to_string(t.calls) + " calls, included in the stages above";
      else if (s == stage::subsetting)
        line += " in " + std::to_string(t.calls) + " calls, within painting and writing";
      log::debug(g_, line);
    }
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wall_start_);
    const auto [cpu, peak_kib] = process_usage();
    char peak[32];
    std::snprintf(peak, sizeof peak, "%.1f MiB", static_cast<double>(peak_kib) / 1024.0);
    log::debug(g_, "time: the whole job " + seconds(wall.count()) + " (CPU of all threads " +
                       seconds(cpu - cpu_start_) + "), peak memory " + peak);
  }

  const log::log& g_;
  bool on_;
  std::chrono::steady_clock::time_point wall_start_{};
  std::int64_t startup_wall_ = 0;
  std::int64_t cpu_start_ = 0;
};

}  // namespace

const stages& job_stages() {
  std::lock_guard<std::mutex> hold(stages_mutex);
  return stage_table();
}

stages set_job_stages(stages s) {
  std::lock_guard<std::mutex> hold(stages_mutex);
  std::swap(stage_table(), s);
  return s;
}

void global_setup(const log::log& g, const engine_options& options) {
  merge_freed_small_blocks();
  advise_large_heap_pages();
  css::units::set_px_resolution(options.dpi);
  libxml::entity_loader::init_default_catalogs();
  const std::string catalog = options.prefix.text + "/dtd/catalog.xml";
  if (!libxml::entity_loader::load_catalog(catalog))
    log::warning(g, log::file{log::filename{catalog}}, "unable to load DTD catalog");
}

void prefetch_system_fonts(const engine_options& options) {
  if (options.system_fonts == use_system_fonts_opt::use_system_fonts) font_system::prefetch_configuration();
}

result<std::optional<font_system::font_system>> get_system_fonts(const log::log& g, const engine_options& options) {
  if (options.system_fonts == use_system_fonts_opt::dont_use_system_fonts)
    return std::optional<font_system::font_system>{};
  auto list = font_system::new_font_system(g);
  if (!list) return make_error("could not access system fonts");
  return std::optional<font_system::font_system>{font_system::font_system(*list)};
}

result<engine> new_engine(const log::log& g, const loader::loader& l, const engine_options& options,
                          const std::optional<font_system::font_system>& system_fonts) {
  return new_engine(g, l, options, system_fonts, fonts::parse_default_font_faces(g, l));
}

result<engine> new_engine(const log::log& g, const loader::loader& l, const engine_options& options,
                          const std::optional<font_system::font_system>& system_fonts,
                          const css::parser::env& default_faces) {
  fonts::system_fonts system = fonts::dont_use_system_fonts{};
  if (system_fonts) system = fonts::use_system_fonts{*system_fonts};
  auto made = fonts::new_fonts(g, l, std::move(system));
  if (!made) return made.err();
  return engine{l, options, fonts::install_default_font_faces(g, *made, default_faces)};
}

void free_engine(engine& e) { fonts::free_fonts(e.fonts); }

loader::loader enable_parallel_downloads(const log::log& g, thread_pool::thread_pool& pool,
                                         const loader::loader& l) {
  auto threads = loader::parallel_threads(l);
  if (!threads || *threads <= 0) return l;
  log::debug(g, "enabling parallel downloads");
  thread_pool::set_max_workers(pool, *threads);
  return loader::make_parallel(g, pool, l);
}

namespace {

// The results of jobs whose process ends with them: held from a pointer that
// is never freed, so that leak checkers still see them reached. It runs in a
// destructor once the PDF is written: with no room left to keep them, the
// results are freed as before rather than the process ending.
void keep_until_exit(std::optional<write_outputs_info>& info) noexcept {
  try {
    static std::mutex mutex;
    static auto* const kept = new std::list<write_outputs_info>;
    std::lock_guard lock(mutex);
    kept->push_back(std::move(*info));
  } catch (...) {
  }
}

}  // namespace

job_result run_job(const log::log& job_log, engine& e, thread_pool::thread_pool& pool, const job::job& j,
                   job_results after) {
  // Script output must not end up inside a PDF written to standard output.
  const log::log g = std::holds_alternative<job::stdout_>(j.output_dest) ? log::divert_output_lines(job_log) : job_log;
  // The values shared within the job go with it, however it ends.
  // The line breakers' run record holds items, and the floats' failed tries
  // floats, and through their styles fonts: kept past the job, they would
  // free them after the font context that made them (at the thread's exit,
  // a crash).
  struct canon_reset {
    ~canon_reset() {
      pack::line_scan::thread_plain_run().forget();
      pack::page_floats::forget_failed_tries();
      canon::reset();
    }
  } reset_on_exit;
  const stage_timing timing(g);

  const loader::loader parallel = enable_parallel_downloads(g, pool, e.loader);
  std::optional<write_outputs_info> info;
  struct keep_results {
    std::optional<write_outputs_info>& info;
    job_results after;
    ~keep_results() {
      if (after == job_results::kept_until_exit && info) keep_until_exit(info);
    }
  } keep_on_exit{info, after};
  std::exception_ptr failure;
  try {
    info = load_and_convert(g, parallel, e.fonts, j);
  } catch (const abort::job_stopped&) {
    // Logged where it stopped: the job ends as failed, with no result.
  } catch (...) {
    failure = std::current_exception();
  }
  loader::free_parallel(parallel);
  if (failure) {
    log::internal_error(g, abort::exception_message(failure));
    return job_result::job_errored;
  }
  if (!info) return job_result::job_errored;
  try {
    const stage_clock::scope timed(stage_clock::stage::writing, true);
    return write_outputs(g, e.loader, e.fonts, pool, *info, j) ? job_result::job_done : job_result::job_errored;
  } catch (...) {
    log::internal_error(g, abort::exception_message(std::current_exception()));
    return job_result::job_errored;
  }
}

bool write_outputs(const log::log& g, const loader::loader& l, const fonts::fonts& f, thread_pool::thread_pool& pool,
                   const write_outputs_info& info, const job::job& j) {
  (void)pool;  // raster workers are made by the writer itself
  if (log::get_fail_status(g)) {
    log::error(g, log::internal{}, "not generating PDF due to fail-safe option");
    return false;
  }
  const auto painter = painter_for(f);
  writepdf::unbuilt_page_rasteriser rasteriser;
  writepdf::write_context ctx;
  ctx.log = &g;
  ctx.loader = &l;
  ctx.images = &info.image_cache;
  ctx.painter = painter.get();
  ctx.rasteriser = &rasteriser;
  ctx.clock = [] { return isodate::now_utc(); };
  ctx.raster = j.raster_options;

  bool written = std::visit(
      [&](const auto& dest) -> bool {
        using T = std::decay_t<decltype(dest)>;
        if constexpr (std::is_same_v<T, job::buffer>) {
          log::debug(g, "writing PDF to buffer");
          return writepdf::write_output_with_threads(ctx, dest.sink.get(), info.document, info.identify);
        } else if constexpr (std::is_same_v<T, job::file>) {
          log::debug(g, "writing PDF to file: " + dest.path.text);
          return writepdf::write_pdf_file(ctx, dest.path.text, info.document, info.identify);
        } else if constexpr (std::is_same_v<T, job::stdout_>) {
          log::debug(g, "writing PDF to standard output");
          bulkio::buffer::bulkio_buffer out(&bulkio::file::stdout_sink(), 65536);
          if (!writepdf::write_output_with_threads(ctx, &out, info.document, info.identify)) {
            // What is already out cannot be taken back; hold back the rest.
            out.release();
            return false;
          }
          bulkio::buffer::close(out);
          return true;
        } else {
          log::debug(g, "PDF output disabled");
          return writepdf::write_output_with_threads(ctx, nullptr, info.document, info.identify);
        }
      },
      j.output_dest);

  if (log::get_fail_status(g)) {
    log::error(g, log::internal{}, "PDF generation triggered fail-safe option");
    return false;
  }
  return written;
}

}  // namespace zelvar::engine
