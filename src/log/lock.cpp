/*
 * Runs an action between a wait and a signal on the lock's semaphore; an action taking the same
 * lock again would wait forever.
 */
#include "log/lock.h"

namespace zelvar::log::lock {

std::shared_ptr<lock> new_lock() { return std::make_shared<lock>(); }

void with_lock(const std::shared_ptr<lock>& l, const std::function<void()>& action) {
  if (!l) {
    action();
    return;
  }
  struct release {
    lock& l;
    ~release() { l.held.signal(); }
  };
  l->held.wait();
  // Built only after the wait returns, so the signal matches a count actually taken.
  release guard{*l};
  action();
}

}  // namespace zelvar::log::lock
