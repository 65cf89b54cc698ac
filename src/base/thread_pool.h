#pragma once
// The shared worker pool behind parallel downloads, raster output, the script
// shell and control mode. Workers are started lazily, one per submission that
// finds nobody idle, up to a maximum that starts at 0; a task is answered
// exactly once (done, cancelled or the exception it raised) through a cell
// that any number of threads may wait on.
#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <variant>

#include "base/result.h"
#include "base/sync.h"

namespace zelvar::thread_pool {

enum class priority { low_priority = 0, normal_priority = 1 };

struct done {
  std::any value;
};
struct cancelled {};
struct exception {
  std::exception_ptr value;
};
using task_result = std::variant<done, cancelled, exception>;

// The work of a task: no arguments, one value.
using task_pred = std::function<std::any()>;

// The submitter's handle: the cell that receives the task's result.
using task = std::shared_ptr<sync::sync_cell<task_result>>;

struct pool_state;

class thread_pool {
 public:
  explicit thread_pool(int max_workers = 0);
  // Cancels what is still queued and shuts the pool down.
  ~thread_pool();
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;

 private:
  friend void set_max_workers(thread_pool&, int);
  friend int max_workers(const thread_pool&);
  friend result<task> submit(thread_pool&, priority, task_pred);
  friend void wait_until_finished(thread_pool&);
  friend void cancel_queued_tasks(thread_pool&);
  friend void shut_down(thread_pool&);
  std::shared_ptr<pool_state> state_;
};

// Changes the maximum. Lowering it parks workers and returns only when each
// parked worker has finished its current task; raising it unparks workers,
// which wake on the next submission.
void set_max_workers(thread_pool& pool, int n);
int max_workers(const thread_pool& pool);
// The handle, or an error when a needed worker thread cannot be started (the
// pool is then unchanged).
result<task> submit(thread_pool& pool, priority p, task_pred action);
// Blocks until the result is there; leaves it for other waiters.
task_result wait_for_result(const task& t);
void wait_until_finished(thread_pool& pool);
// Answers every queued task with `cancelled`; running tasks go on.
void cancel_queued_tasks(thread_pool& pool);
// Waits for unfinished tasks, stops every worker and empties the pool; the
// maximum stays as it was.
void shut_down(thread_pool& pool);

}  // namespace zelvar::thread_pool
