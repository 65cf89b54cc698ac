/*
 * Gives each waiting thread its own semaphore, starting at 0, so a signal wakes the thread it
 * takes from the queue.
 */
#include "base/condvar.h"

#include <utility>

namespace zelvar::condvar {

condvar::condvar() : cv_lock_(1) {}

void condvar::lock() { cv_lock_.wait(); }

void condvar::unlock() { cv_lock_.signal(); }

void condvar::wait() {
  auto self = std::make_shared<waiter>(0);
  // Queued before the lock is released, so a signal arriving before self->wait() is kept.
  cv_waiters_.push_back(self);
  cv_lock_.signal();
  self->wait();
  cv_lock_.wait();
}

void condvar::signal() {
  if (cv_waiters_.empty()) return;
  std::shared_ptr<waiter> oldest = std::move(cv_waiters_.front());
  cv_waiters_.pop_front();
  oldest->signal();
}

void condvar::broadcast() {
  std::deque<std::shared_ptr<waiter>> waiters;
  waiters.swap(cv_waiters_);
  for (const auto& w : waiters) w->signal();
}

}  // namespace zelvar::condvar
