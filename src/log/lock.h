#pragma once
// The lock that serialises whole lines of one log output: a semaphore with a
// count of 1. An output without a lock writes unguarded.
#include <functional>
#include <memory>

#include "base/sync.h"

namespace zelvar::log::lock {

struct lock {
  sync::semaphore held{1};
};

std::shared_ptr<lock> new_lock();

// Runs `action` holding `l` (or directly when there is no lock); the lock is
// released on every path, an exception of the action included.
void with_lock(const std::shared_ptr<lock>& l, const std::function<void()>& action);

}  // namespace zelvar::log::lock
