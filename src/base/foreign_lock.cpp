/*
 * Hands every caller the same mutex, built on first use.
 */
#include "base/foreign_lock.h"

namespace zelvar::foreign_lock {

std::mutex& foreign_calls() {
  static std::mutex m;
  return m;
}

}  // namespace zelvar::foreign_lock
