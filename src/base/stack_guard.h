#pragma once
// Deep recursion without stack overflow. A recursive walk over nested values
// (drawings nested a hundred thousand deep, say) calls run() at each level:
// while the current thread has room on its stack the function runs in place;
// when the room left falls below a safety margin it runs on a fresh thread
// with a large stack, and the caller waits for it. Exceptions travel back to
// the caller. Cost in place: one thread-local read and two comparisons (the
// first only to see whether this thread has asked the system yet).
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelvar::stack_guard {

// Whether less than the safety margin is left on this thread's stack.
bool stack_low();

// Runs f on a new thread with a large stack and waits for it.
void run_on_fresh_stack(const std::function<void()>& f);

template <class F>
decltype(auto) run(F&& f) {
  if (!stack_low()) return f();
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    run_on_fresh_stack([&] { f(); });
  } else {
    std::optional<R> out;
    run_on_fresh_stack([&] { out.emplace(f()); });
    return R(std::move(*out));
  }
}

}  // namespace zelvar::stack_guard
