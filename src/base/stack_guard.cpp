#include "base/stack_guard.h"

#include <pthread.h>

#include <cstdint>
#include <cstring>

#include "base/abort.h"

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

thread_local std::uintptr_t stack_low_address = find_stack_low();

struct job {
  const std::function<void()>* f;
  std::exception_ptr error;
};

void* trampoline(void* p) {
  auto* j = static_cast<job*>(p);
  try {
    (*j->f)();
  } catch (...) {
    j->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool stack_low() {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return stack_low_address != 0 && here < stack_low_address + margin;
}

void run_on_fresh_stack(const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, fresh_stack_size);
  job j{&f, nullptr};
  pthread_t t;
  const int rc = pthread_create(&t, &attr, trampoline, &j);
  pthread_attr_destroy(&attr);
  if (rc != 0) abort::abort(std::string("stack_guard: cannot start a thread: ") + std::strerror(rc));
  pthread_join(t, nullptr);
  if (j.error) std::rethrow_exception(j.error);
}

}  // namespace zelvar::stack_guard
