#pragma once
// The workers that render page images while the PDF is written, and the
// tasks queued on them. Workers live from before the first page to after the
// last task is awaited; `close` runs on every path out of the writer,
// exceptions included.
#include <memory>
#include <optional>
#include <vector>

#include "base/thread_pool.h"
#include "log/log.h"
#include "writepdf/raster_options.h"

namespace zelvar::writepdf::raster_threads {

struct workers {
  std::unique_ptr<thread_pool::thread_pool> pool;
  int count = 0;
};
using raster_tasks = std::vector<thread_pool::task>;

// Only for page images of all pages, more than one page and a thread count set;
// -1 means the number of processors; clamped to 1..16 and to the page count;
// nothing when that leaves one or none.
std::optional<int> raster_thread_count(const raster_options::raster_options& options, std::size_t pages);

std::optional<workers> create(const log::log& g, int number);
// A task answers yes when its page image was written.
void submit_task(const log::log& g, workers& w, std::function<bool()> task, raster_tasks& tasks, bool& success);
// Awaits every task; `success` stays yes only when each succeeded.
void await_all(const log::log& g, raster_tasks& tasks, bool& success);
// Waits for the workers' tasks and stops them.
void close(workers& w);

}  // namespace zelvar::writepdf::raster_threads
