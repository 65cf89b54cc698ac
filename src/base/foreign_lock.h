#pragma once
// The process-wide lock of foreign calls: held around every call into a
// library or C routine that is not declared thread-safe (a dictionary's
// creation, a trie lookup with a shared buffer). It is taken last: no code
// waits for another lock while holding it.
#include <mutex>

namespace zelvar::foreign_lock {

std::mutex& foreign_calls();

}  // namespace zelvar::foreign_lock
