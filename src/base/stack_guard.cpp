#include "base/stack_guard.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/abort.h"
#include "base/carried.h"

namespace zelvar::stack_guard {

namespace {

constexpr std::size_t fresh_stack_size = std::size_t(64) << 20;
constexpr std::uintptr_t margin = 256 * 1024;

// The lowest usable address of this thread's stack (stacks grow down), or 0
// when the system does not tell.
std::uintptr_t find_stack_low() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  std::size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0) return 0;
  return reinterpret_cast<std::uintptr_t>(addr);
}

// Not yet asked of the system on this thread; no stack starts there.
constexpr std::uintptr_t not_found_yet = ~std::uintptr_t{0};
// This thread's answer of find_stack_low, asked for at its first check.
// Constant-initialised, so that reading it needs no test of whether the
// thread has set it up yet: every level of every deep walk checks it.
constinit thread_local std::uintptr_t stack_low_address = not_found_yet;

// Out of line, so that the check itself keeps to a handful of instructions
// rather than saving registers for the system call it makes once.
[[gnu::noinline]] std::uintptr_t find_this_stack_low() { return stack_low_address = find_stack_low(); }

using slots = std::array<void*, detail::max_carried>;
std::atomic<int> slots_taken{0};
thread_local slots carried_slots{};

struct job {
  const std::function<void()>* f;
  slots carried;
  std::exception_ptr error;
};

void* trampoline(void* p) {
  auto* j = static_cast<job*>(p);
  carried_slots = j->carried;
  try {
    (*j->f)();
  } catch (...) {
    j->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

namespace detail {
int new_carried_slot() {
  const int id = slots_taken.fetch_add(1);
  if (id >= max_carried) abort::abort("stack_guard: more than " + std::to_string(max_carried) + " carried states");
  return id;
}

void*& carried_slot(int id) { return carried_slots[std::size_t(id)]; }
}  // namespace detail

bool stack_low() {
  std::uintptr_t low = stack_low_address;
  if (low == not_found_yet) [[unlikely]]
    low = find_this_stack_low();
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return low != 0 && here < low + margin;
}

void run_on_fresh_stack(const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, fresh_stack_size);
  job j{&f, carried_slots, nullptr};
  pthread_t t;
  const int rc = pthread_create(&t, &attr, trampoline, &j);
  pthread_attr_destroy(&attr);
  if (rc != 0) abort::abort(std::string("stack_guard: cannot start a thread: ") + std::strerror(rc));
  pthread_join(t, nullptr);
  if (j.error) std::rethrow_exception(j.error);
}

}  // namespace zelvar::stack_guard
