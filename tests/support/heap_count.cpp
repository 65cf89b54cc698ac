#include "heap_count.h"

#include <cstdlib>
#include <new>

namespace zelvar::test {
thread_local std::size_t heap_taken = 0;
thread_local bool heap_counting = false;
}  // namespace zelvar::test

void* operator new(std::size_t n) {
  if (zelvar::test::heap_counting) ++zelvar::test::heap_taken;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers (stable sorts) take the no-throw form and
// give it back through the plain delete below: both must be malloc's, or a
// sanitizer build's own no-throw new meets free().
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (zelvar::test::heap_counting) ++zelvar::test::heap_taken;
  return std::malloc(n ? n : 1);
}
// GCC takes the replaced new for the library's and warns that free() meets
// a pointer from new; both are malloc's here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
