#pragma once
// A condition variable built from semaphores, with its own lock. Unlike the
// standard one it wakes waiters strictly in the order they began waiting, and
// a signal or broadcast with nobody waiting is not remembered.
#include <deque>
#include <memory>

#include "base/sync.h"

namespace zelvar::condvar {

using waiter = sync::semaphore;

class condvar {
 public:
  condvar();
  condvar(const condvar&) = delete;
  condvar& operator=(const condvar&) = delete;

  void lock();
  void unlock();
  // Called with the lock held; returns with it held again. Callers test their
  // condition in a loop.
  void wait();
  // Both need the lock held, since they change the list of waiters.
  void signal();
  void broadcast();

 private:
  sync::semaphore cv_lock_;
  // Newest waiter last; wake-ups take from the front. Shared so that a waiter
  // that returns at once cannot free a semaphore still being signalled.
  // Guarded by cv_lock_.
  std::deque<std::shared_ptr<waiter>> cv_waiters_;
};

}  // namespace zelvar::condvar
