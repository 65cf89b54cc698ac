#pragma once
// Working lists of a procedure called thousands of times, kept on the
// thread for its next call instead of allocated and freed each time. A
// call takes the lists and gives them back emptied, so a call made while
// another holds them (a nested one) finds none kept and allocates its own;
// lists grown past a bound are freed, not kept.
//
// `Lists` is a record of vectors that can empty itself (clear) and tell
// whether every list is still small enough to keep (keepable).
#include <utility>

namespace zelvar::pack::para_main {

template <class Lists>
class thread_lease {
 public:
  thread_lease() : l_(std::exchange(spare(), {})) {}
  thread_lease(const thread_lease&) = delete;
  thread_lease& operator=(const thread_lease&) = delete;
  ~thread_lease() {
    l_.clear();
    if (l_.keepable()) spare() = std::move(l_);
  }
  Lists& get() { return l_; }

 private:
  static Lists& spare() {
    thread_local Lists kept;
    return kept;
  }
  Lists l_;
};

}  // namespace zelvar::pack::para_main
