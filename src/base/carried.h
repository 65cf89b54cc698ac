#pragma once
// Per-thread state that follows a walk onto a fresh stack. A deep walk may
// continue on a new thread (base/stack_guard.h) while the thread that began
// it waits; state the walk keeps while it recurses (memo tables, nesting
// counters, the canonical tables) is reached through carried<T>(), which on
// that new thread is the waiting thread's object. With plain thread_local
// state a walk that moved to a fresh stack started from empty memos and zero
// counters, so nested layout below that point redid its work at every call.
//
// The waiting thread is blocked until the work returns, so the object is
// never used by two threads at once and no lock is taken. Each T has one
// slot: give a plain counter a struct of its own. Cost: a thread-local read
// and a test.

namespace zelvar::stack_guard {

namespace detail {
inline constexpr int max_carried = 32;
int new_carried_slot();
void*& carried_slot(int id);
}  // namespace detail

template <class T>
T& carried() {
  static const int id = detail::new_carried_slot();
  void*& slot = detail::carried_slot(id);
  if (slot == nullptr) {
    thread_local T own{};
    slot = &own;
  }
  return *static_cast<T*>(slot);
}

}  // namespace zelvar::stack_guard
