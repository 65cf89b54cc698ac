/*
 * Runs page-image tasks on a thread pool and folds their outcomes into one success flag.
 * raster_thread_count decides whether to use threads, create makes the pool, submit_task queues
 * work and keeps its handle in the task list, await_all collects the results and empties that
 * list, and close ends the pool. The flag is only ever cleared here, so the caller has to start it
 * as true.
 */
#include "writepdf/raster_threads.h"

#include <algorithm>
#include <string>
#include <thread>

namespace zelvar::writepdf::raster_threads {

std::optional<int> raster_thread_count(const raster_options::raster_options& options, std::size_t pages) {
  if (!options.raster_output || !std::holds_alternative<raster_options::range_all>(options.raster_pages) || pages <= 1 ||
      !options.max_raster_threads)
    return std::nullopt;
  std::int64_t n = *options.max_raster_threads;
  // hardware_concurrency may answer 0 when the number is unknown; that counts as one processor and
  // so ends as no threads.
  if (n == -1) n = std::max(1u, std::thread::hardware_concurrency());
  n = std::clamp<std::int64_t>(n, 1, 16);
  // A setting of 40 with 5 pages becomes 16 and then 5; a setting of 0 becomes 1, which gives no
  // threads.
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(pages));
  if (n <= 1) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<workers> create(const log::log& g, int number) {
  try {
    workers w{std::make_unique<thread_pool::thread_pool>(number), number};
    log::info(g, "enabling raster output threads (max " + std::to_string(number) + ")");
    return w;
  } catch (const std::exception& e) {
    log::error(g, log::internal{}, std::string("error creating raster output resources: ") + e.what());
    return std::nullopt;
  }
}

void submit_task(const log::log& g, workers& w, std::function<bool()> task, raster_tasks& tasks, bool& success) {
  // The answer travels as std::any and must stay a plain bool, the exact type await_all casts back
  // to.
  auto submitted = thread_pool::submit(*w.pool, thread_pool::priority::normal_priority,
                                       [task = std::move(task)]() -> std::any { return task(); });
  if (!submitted) {
    log::error(g, log::internal{}, "raster output error: " + submitted.message());
    success = false;
    return;
  }
  tasks.push_back(*submitted);
}

void await_all(const log::log& g, raster_tasks& tasks, bool& success) {
  // A failure does not end the loop, so the later tasks are still waited for and their errors
  // logged.
  for (const auto& t : tasks) {
    const auto r = thread_pool::wait_for_result(t);
    if (const auto* d = std::get_if<thread_pool::done>(&r)) {
      // The pointer form of any_cast gives null for another type, which then counts as failure
      // instead of throwing.
      const auto* ok = std::any_cast<bool>(&d->value);
      success = success && ok && *ok;
    } else if (std::holds_alternative<thread_pool::cancelled>(r)) {
      log::error(g, log::internal{}, "raster output task cancelled");
      success = false;
    } else {
      std::string what = "unknown exception";
      try {
        std::rethrow_exception(std::get<thread_pool::exception>(r).value);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      log::error(g, log::internal{}, "raster output exception: " + what);
      success = false;
    }
  }
  tasks.clear();
}

void close(workers& w) {
  // Workers that were moved from hold no pool and have nothing to stop.
  if (!w.pool) return;
  thread_pool::wait_until_finished(*w.pool);
  thread_pool::shut_down(*w.pool);
}

}  // namespace zelvar::writepdf::raster_threads
