#pragma once
// Working lists of a procedure called thousands of times, kept on the
// thread for its next call instead of allocated and freed each time. A
// call uses the thread's lists where they lie and leaves them emptied, so
// a call made while another holds them (a nested one) finds them taken and
// uses lists of its own; lists grown past a bound are freed, not kept.
//
// `Lists` is a record of vectors that can empty itself (clear) and tell
// whether every list is still small enough to keep (keepable).
#include <optional>

namespace zelvar::pack::para_main {

template <class Lists>
class thread_lease {
 public:
  thread_lease() {
    slot& s = kept();
    if (!s.taken) {
      s.taken = true;
      slot_ = &s;
      l_ = &s.lists;
    } else {
      l_ = &own_.emplace();
    }
  }
  thread_lease(const thread_lease&) = delete;
  thread_lease& operator=(const thread_lease&) = delete;
  ~thread_lease() {
    if (!slot_) return;  // a nested call's own lists go with it
    l_->clear();
    if (!l_->keepable()) *l_ = Lists{};
    slot_->taken = false;
  }
  Lists& get() { return *l_; }

 private:
  struct slot {
    Lists lists;
    bool taken = false;
  };
  static slot& kept() {
    thread_local slot s;
    return s;
  }
  slot* slot_ = nullptr;  // the thread's, when this call holds them
  Lists* l_ = nullptr;
  std::optional<Lists> own_;
};

}  // namespace zelvar::pack::para_main
