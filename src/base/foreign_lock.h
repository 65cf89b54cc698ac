#pragma once
// The process-wide lock of foreign calls: held around the calls into
// libraries and C routines that are not declared thread-safe (the Thai
// dictionary's creation, a trie lookup with a shared buffer). Hunspell is
// outside it: it shares no state with the others, and its calls take a lock
// of their own (hyph/spellcheck.cpp), so that a spell dictionary being read
// does not hold up layout. It is taken last: no code waits for another lock
// while holding it.
#include <mutex>

namespace zelvar::foreign_lock {

std::mutex& foreign_calls();

}  // namespace zelvar::foreign_lock
