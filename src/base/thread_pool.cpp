#include "base/thread_pool.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/condvar.h"

namespace zelvar::thread_pool {

namespace {

struct ack {};
using ack_cell = std::shared_ptr<sync::sync_cell<ack>>;

struct wakeup_command {};
struct suspend_command {
  ack_cell acknowledged;
};
struct exit_command {
  ack_cell acknowledged;
};
using worker_command = std::variant<wakeup_command, suspend_command, exit_command>;

struct worker_info {
  int id = 0;
  std::shared_ptr<sync::channel<worker_command>> commands;
};

struct queued_task {
  task handle;
  task_pred action;
};

struct two_tier_queue {
  std::deque<queued_task> low_queue;
  std::deque<queued_task> normal_queue;
};

struct task_counter {
  condvar::condvar tc_condvar;
  sync::mutvar<int> tc_unfinished{0};
};

void modify_unfinished_count(task_counter& counter, int change) {
  counter.tc_condvar.lock();
  int count = counter.tc_unfinished.get() + change;
  if (count < 0) {
    counter.tc_condvar.unlock();
    abort::abort("modify_unfinished_count: negative value");
  }
  counter.tc_unfinished.set(count);
  if (count == 0) counter.tc_condvar.broadcast();
  counter.tc_condvar.unlock();
}

bool contains(const std::deque<worker_info>& workers, int id) {
  return std::any_of(workers.begin(), workers.end(), [&](const worker_info& w) { return w.id == id; });
}

void remove_worker(std::deque<worker_info>& workers, int id) {
  std::erase_if(workers, [&](const worker_info& w) { return w.id == id; });
}

}  // namespace

// The pool's bookkeeping. `mutex` plays the part of the state cell: every
// operation holds it for short steps only, never while a task runs or while
// it waits for a worker's acknowledgement. Lock order: mutex, then the
// counter's condition variable.
struct pool_state {
  std::mutex mutex;
  int max_avail = 0;
  int next_worker_id = 0;
  std::deque<worker_info> avail_workers;      // newest first
  std::deque<worker_info> suspended_workers;  // most recently parked first
  std::deque<worker_info> idle_workers;       // most recently idle first
  two_tier_queue queued_tasks;
  task_counter counter;  // outlives every reset, so waiters keep their cell
};

namespace {

// Runs queued tasks until both queues are empty, then goes idle. Returns true
// when the worker is to wait for its next command, false when it must end.
bool run_queued_tasks(pool_state& st, const worker_info& self) {
  for (;;) {
    queued_task next;
    {
      std::lock_guard lock(st.mutex);
      auto& q = st.queued_tasks;
      auto& from = !q.normal_queue.empty() ? q.normal_queue : q.low_queue;
      if (from.empty()) {
        // A worker chosen for parking meanwhile must not offer itself.
        if (contains(st.avail_workers, self.id)) st.idle_workers.push_front(self);
        return true;
      }
      next = std::move(from.front());
      from.pop_front();
    }
    task_result outcome;
    try {
      outcome = done{next.action()};
    } catch (...) {
      outcome = exception{std::current_exception()};
    }
    next.action = nullptr;  // drop what the task captured before answering
    next.handle->put(std::move(outcome));
    modify_unfinished_count(st.counter, -1);

    std::optional<worker_command> command = self.commands->try_take();
    if (!command) continue;
    if (auto* s = std::get_if<suspend_command>(&*command)) {
      s->acknowledged->put(ack{});
      return true;
    }
    if (auto* e = std::get_if<exit_command>(&*command)) {
      e->acknowledged->put(ack{});
      return false;
    }
    abort::abort("worker_awake_loop: wakeup received");
  }
}

void worker_awake_loop(std::shared_ptr<pool_state> st, worker_info self) {
  for (;;) {
    worker_command command = self.commands->take();
    if (auto* s = std::get_if<suspend_command>(&command)) {
      s->acknowledged->put(ack{});
      continue;
    }
    if (auto* e = std::get_if<exit_command>(&command)) {
      e->acknowledged->put(ack{});
      return;
    }
    if (!run_queued_tasks(*st, self)) return;
  }
}

void enqueue(two_tier_queue& q, priority p, queued_task t) {
  (p == priority::normal_priority ? q.normal_queue : q.low_queue).push_back(std::move(t));
}

void wait_for_acks(const std::vector<ack_cell>& acks) {
  for (const auto& a : acks) a->take();
}

}  // namespace

thread_pool::thread_pool(int max_workers) : state_(std::make_shared<pool_state>()) {
  state_->max_avail = max_workers;
}

thread_pool::~thread_pool() {
  // A pool that still has queued tasks and no workers would never finish;
  // cancel first so that shutting down cannot hang.
  try {
    cancel_queued_tasks(*this);
    shut_down(*this);
  } catch (...) {
  }
}

int max_workers(const thread_pool& pool) {
  std::lock_guard lock(pool.state_->mutex);
  return pool.state_->max_avail;
}

void set_max_workers(thread_pool& pool, int n) {
  pool_state& st = *pool.state_;
  std::vector<ack_cell> acks;
  {
    std::lock_guard lock(st.mutex);
    int d = n - static_cast<int>(st.avail_workers.size());
    for (; d > 0 && !st.suspended_workers.empty(); --d) {
      worker_info w = std::move(st.suspended_workers.front());
      st.suspended_workers.pop_front();
      st.avail_workers.push_front(w);
      st.idle_workers.push_front(std::move(w));
    }
    for (; d < 0 && !st.avail_workers.empty(); ++d) {
      worker_info chosen;
      if (!st.idle_workers.empty()) {
        chosen = std::move(st.idle_workers.front());
        st.idle_workers.pop_front();
        remove_worker(st.avail_workers, chosen.id);
      } else {
        chosen = std::move(st.avail_workers.front());
        st.avail_workers.pop_front();
      }
      auto a = std::make_shared<sync::sync_cell<ack>>();
      chosen.commands->put(suspend_command{a});
      acks.push_back(std::move(a));
      st.suspended_workers.push_front(std::move(chosen));
    }
    st.max_avail = n;
  }
  wait_for_acks(acks);
}

result<task> submit(thread_pool& pool, priority p, task_pred action) {
  const std::shared_ptr<pool_state>& shared = pool.state_;
  pool_state& st = *shared;
  std::lock_guard lock(st.mutex);
  task handle = std::make_shared<sync::sync_cell<task_result>>();
  if (!st.idle_workers.empty() || static_cast<int>(st.avail_workers.size()) >= st.max_avail) {
    enqueue(st.queued_tasks, p, queued_task{handle, std::move(action)});
    if (!st.idle_workers.empty()) {
      worker_info w = std::move(st.idle_workers.front());
      st.idle_workers.pop_front();
      w.commands->put(wakeup_command{});
    }
  } else {
    worker_info w{st.next_worker_id, std::make_shared<sync::channel<worker_command>>()};
    try {
      std::thread(worker_awake_loop, shared, w).detach();
    } catch (const std::system_error& e) {
      return make_error(e.what());
    }
    st.avail_workers.push_front(w);
    enqueue(st.queued_tasks, p, queued_task{handle, std::move(action)});
    w.commands->put(wakeup_command{});
    ++st.next_worker_id;
  }
  // Counted before the state is released, so no worker can answer the task
  // before it is counted.
  modify_unfinished_count(st.counter, 1);
  return handle;
}

task_result wait_for_result(const task& t) { return t->read(); }

void wait_until_finished(thread_pool& pool) {
  task_counter& counter = pool.state_->counter;
  counter.tc_condvar.lock();
  while (counter.tc_unfinished.get() != 0) counter.tc_condvar.wait();
  counter.tc_condvar.unlock();
}

void cancel_queued_tasks(thread_pool& pool) {
  pool_state& st = *pool.state_;
  std::lock_guard lock(st.mutex);
  two_tier_queue queued;
  std::swap(queued, st.queued_tasks);
  int n = 0;
  for (auto* q : {&queued.low_queue, &queued.normal_queue}) {
    for (auto& t : *q) {
      t.handle->put(cancelled{});
      ++n;
    }
  }
  if (n > 0) modify_unfinished_count(st.counter, -n);
}

void shut_down(thread_pool& pool) {
  pool_state& st = *pool.state_;
  wait_until_finished(pool);
  std::vector<ack_cell> acks;
  {
    std::lock_guard lock(st.mutex);
    for (auto* list : {&st.suspended_workers, &st.avail_workers}) {
      for (auto& w : *list) {
        auto a = std::make_shared<sync::sync_cell<ack>>();
        w.commands->put(exit_command{a});
        acks.push_back(std::move(a));
      }
    }
    // Nobody may wake a worker that is on its way out.
    st.idle_workers.clear();
  }
  wait_for_acks(acks);
  std::lock_guard lock(st.mutex);
  st.next_worker_id = 0;
  st.avail_workers.clear();
  st.suspended_workers.clear();
  st.idle_workers.clear();
  st.queued_tasks = two_tier_queue{};
}

}  // namespace zelvar::thread_pool
