/*
 * Drives a worker pool through submitting, resizing, cancelling, shutdown and destruction, and
 * checks what each task delivers. submit queues an action and hands back a task, from which
 * wait_for_result reads a done, an exception or a cancelled. A new pool has a maximum of 0, so
 * nothing runs until set_max_workers raises it. Where timing matters, a task reports on a gate's
 * started channel and blocks on its open cell; the test takes from started before it acts, so it
 * knows which workers are busy.
 */
#include "base/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/abort.h"

using namespace zelvar::thread_pool;
namespace zs = zelvar::sync;
namespace za = zelvar::abort;

namespace {

// A task that reports that it started and then waits to be let go: tests
// steer the pool by these gates, never by sleeping.
struct gate {
  zs::channel<int> started;
  zs::sync_cell<bool> open;
  // The action keeps a plain pointer to the gate, so the gate must outlive every task made from
  // it. Waiting uses read, which leaves the value in the cell, so one release lets all of them
  // through.
  task_pred task(int id) {
    return [this, id]() -> std::any {
      started.put(id);
      (void)open.read();
      return id;
    };
  }
  // Call this once per gate: open stays full afterwards, and a second put would wait for a take
  // that never comes.
  void release() { open.put(true); }
};

task submit_ok(thread_pool& pool, priority p, task_pred action) {
  auto r = submit(pool, p, std::move(action));
  EXPECT_TRUE(r.ok());
  return *r;
}

// The cast needs the exact type, so this serves only tasks whose action returns an int.
int value_of(const task& t) {
  task_result r = wait_for_result(t);
  EXPECT_TRUE(std::holds_alternative<done>(r));
  return std::any_cast<int>(std::get<done>(r).value);
}

}  // namespace

TEST(ThreadPool, ResultsReachEveryWaiter) {
  thread_pool pool;
  set_max_workers(pool, 3);
  EXPECT_EQ(max_workers(pool), 3);
  std::vector<task> tasks;
  for (int i = 0; i < 20; ++i)
    tasks.push_back(submit_ok(pool, priority::normal_priority, [i]() -> std::any { return i * i; }));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(value_of(tasks[i]), i * i);
  // The result stays in the cell: a second waiter sees it too.
  EXPECT_EQ(value_of(tasks[3]), 9);
  wait_until_finished(pool);
}

TEST(ThreadPool, ZeroMaximumQueuesUntilRaised) {
  thread_pool pool;
  task first = submit_ok(pool, priority::normal_priority, []() -> std::any { return 1; });
  EXPECT_FALSE(first->try_take().has_value());  // nobody can run it yet
  set_max_workers(pool, 1);
  // One task was queued before the maximum rose and one comes after it; the single worker has to
  // serve both.
  task second = submit_ok(pool, priority::normal_priority, []() -> std::any { return 2; });
  EXPECT_EQ(value_of(first), 1);
  EXPECT_EQ(value_of(second), 2);
}

TEST(ThreadPool, NeverMoreWorkersThanTheMaximum) {
  thread_pool pool;
  set_max_workers(pool, 2);
  gate g;
  std::mutex m;
  std::set<std::thread::id> threads;
  std::vector<task> tasks;
  for (int i = 0; i < 5; ++i) {
    auto inner = g.task(i);
    tasks.push_back(submit_ok(pool, priority::normal_priority, [&, inner]() -> std::any {
      {
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
      }
      return inner();
    }));
  }
  // Two tasks start at once; the other three wait for them.
  std::set<int> first{g.started.take(), g.started.take()};
  // The tasks leave the queue in order, so the first two are 0 and 1. A set is compared because
  // the two workers may report in either order.
  EXPECT_EQ(first, (std::set<int>{0, 1}));
  // Both workers are held at the gate, so a third start would mean a third worker.
  EXPECT_FALSE(g.started.try_take().has_value());
  g.release();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(value_of(tasks[i]), i);
  // Exactly two: the workers were busy at the same moment, so they are different threads, and the
  // other three tasks reused them.
  EXPECT_EQ(threads.size(), 2u);
}

TEST(ThreadPool, NormalPriorityGoesFirst) {
  thread_pool pool;
  set_max_workers(pool, 1);
  gate g;
  std::mutex m;
  std::vector<std::string> order;
  auto record = [&](std::string name) {
    // The name is copied because the parameter is gone once record returns, while m and order live
    // in the test. The empty result means these tasks are not for value_of.
    return [&, name]() -> std::any {
      std::lock_guard lock(m);
      order.push_back(name);
      return {};
    };
  };
  // The blocker holds the only worker while the other tasks are queued. Taking from started proves
  // it has left the queue, so the order seen later depends on priority and not on timing.
  task blocker = submit_ok(pool, priority::normal_priority, g.task(0));
  g.started.take();
  submit_ok(pool, priority::low_priority, record("low 1"));
  submit_ok(pool, priority::low_priority, record("low 2"));
  submit_ok(pool, priority::normal_priority, record("normal 1"));
  submit_ok(pool, priority::low_priority, record("low 3"));
  submit_ok(pool, priority::normal_priority, record("normal 2"));
  g.release();
  wait_until_finished(pool);
  // Normal tasks overtake low ones submitted earlier, and within one priority the order of
  // submission stays.
  EXPECT_EQ(order, (std::vector<std::string>{"normal 1", "normal 2", "low 1", "low 2", "low 3"}));
}

TEST(ThreadPool, ExceptionsAreDeliveredAndTheWorkerGoesOn) {
  thread_pool pool;
  set_max_workers(pool, 1);
  task bad = submit_ok(pool, priority::normal_priority,
                       []() -> std::any { za::abort("render_page: no page"); });
  // With a maximum of one, this result shows that the pool still runs tasks after an action has
  // thrown.
  task good = submit_ok(pool, priority::normal_priority, []() -> std::any { return 5; });
  task_result r = wait_for_result(bad);
  ASSERT_TRUE(std::holds_alternative<exception>(r));
  EXPECT_EQ(za::exception_message(std::get<exception>(r).value), "render_page: no page");
  EXPECT_EQ(value_of(good), 5);
}

TEST(ThreadPool, CancelAnswersQueuedTasksOnly) {
  thread_pool pool;
  set_max_workers(pool, 1);
  gate g;
  task running = submit_ok(pool, priority::normal_priority, g.task(0));
  // Without this take the first task might still be queued when the cancel comes, and would be
  // cancelled as well.
  g.started.take();
  std::atomic<int> ran{0};
  std::vector<task> queued;
  for (int i = 0; i < 3; ++i) {
    // The middle task has low priority, so cancelling is checked for both priorities.
    auto p = i == 1 ? priority::low_priority : priority::normal_priority;
    queued.push_back(submit_ok(pool, p, [&]() -> std::any { return ++ran; }));
  }
  cancel_queued_tasks(pool);
  // The answers must come from the cancel itself, since the only worker is still held at the gate.
  for (auto& t : queued) EXPECT_TRUE(std::holds_alternative<cancelled>(wait_for_result(t)));
  g.release();
  wait_until_finished(pool);  // returns once the running task ends
  EXPECT_EQ(value_of(running), 0);
  EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadPool, LoweringTheMaximumWaitsForBusyWorkers) {
  thread_pool pool;
  set_max_workers(pool, 2);
  gate g;
  std::vector<task> busy{submit_ok(pool, priority::normal_priority, g.task(0)),
                         submit_ok(pool, priority::normal_priority, g.task(1))};
  g.started.take();
  g.started.take();
  std::atomic<bool> lowered{false};
  // Lowering runs on its own thread because it blocks until the busy workers are done. Called
  // directly, it would never reach the release below, and the test would hang.
  std::thread lowering([&] {
    set_max_workers(pool, 0);
    lowered = true;
  });
  // Parking needs the busy workers' acknowledgements, so it cannot have
  // returned while both tasks are still held.
  std::this_thread::yield();
  EXPECT_FALSE(lowered.load());
  g.release();
  lowering.join();
  EXPECT_TRUE(lowered.load());
  EXPECT_EQ(value_of(busy[0]), 0);
  EXPECT_EQ(value_of(busy[1]), 1);

  // Every worker is parked now: a new task waits until the maximum rises.
  task later = submit_ok(pool, priority::normal_priority, []() -> std::any { return 7; });
  EXPECT_FALSE(later->try_take().has_value());
  set_max_workers(pool, 1);
  // The task left over from the time at 0 and this new one both finish under the raised maximum.
  task wake = submit_ok(pool, priority::normal_priority, []() -> std::any { return 8; });
  EXPECT_EQ(value_of(later), 7);
  EXPECT_EQ(value_of(wake), 8);
}

TEST(ThreadPool, ShutDownKeepsTheMaximumAndThePoolUsable) {
  thread_pool pool;
  set_max_workers(pool, 2);
  std::vector<task> tasks;
  for (int i = 0; i < 4; ++i)
    tasks.push_back(submit_ok(pool, priority::normal_priority, [i]() -> std::any { return i; }));
  shut_down(pool);  // waits for all four
  for (int i = 0; i < 4; ++i) EXPECT_EQ(value_of(tasks[i]), i);
  EXPECT_EQ(max_workers(pool), 2);
  // No call to set_max_workers is needed after shut_down: the kept maximum of 2 is enough for new
  // work to run.
  task again = submit_ok(pool, priority::low_priority, []() -> std::any { return 9; });
  EXPECT_EQ(value_of(again), 9);
}

TEST(ThreadPool, DestroyingAPoolWithStrandedTasksDoesNotHang) {
  task stranded;
  {
    thread_pool pool;  // maximum 0: the task can never run
    stranded = submit_ok(pool, priority::normal_priority, []() -> std::any { return 1; });
  }
  // The task is read after the pool is gone, so destruction must both answer it and leave its
  // result cell alive.
  EXPECT_TRUE(std::holds_alternative<cancelled>(wait_for_result(stranded)));
}

TEST(ThreadPool, ManySubmittersAndWaiters) {
  thread_pool pool;
  set_max_workers(pool, 4);
  std::atomic<long> sum{0};
  std::vector<std::thread> submitters;
  for (int s = 0; s < 4; ++s) {
    submitters.emplace_back([&, s] {
      std::vector<task> mine;
      for (int i = 0; i < 200; ++i) {
        auto p = i % 3 == 0 ? priority::low_priority : priority::normal_priority;
        mine.push_back(submit_ok(pool, p, [i, s]() -> std::any { return s * 1000 + i; }));
      }
      // Each submitter waits for its own 200 tasks, so sum is complete once the four threads are
      // joined. It is atomic because they all add to it.
      for (int i = 0; i < 200; ++i) sum += value_of(mine[i]);
    });
  }
  for (auto& t : submitters) t.join();
  wait_until_finished(pool);
  long expected = 0;
  // The submitter number times 1000 plus the index makes every value distinct. The total is
  // 1,200,000 from the submitters and 79,600 from the indexes, 1,279,600 together, so a lost or
  // repeated result would normally change it.
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 200; ++i) expected += s * 1000 + i;
  EXPECT_EQ(sum.load(), expected);
}
