#include "engine/heap_pages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zelvar::engine {

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
void advise_large_heap_pages() {
  constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
  // Room reserved above the heap's top each time it grows: the 4x book's
  // heap fits in one step. Untouched room costs address space, not memory.
  constexpr int step = 256 << 20;
  // Setting the step ends the C library's own rising threshold for mapping
  // large blocks apart; it is set where that threshold would end up (its
  // ceiling), so buffers up to it come from the advised heap as before.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, step);
  // Two blocks below the mapping threshold that the start-up heap cannot
  // hold: the second makes it grow by the step. Volatile, or the compiler
  // would drop a block that is never used.
  void* volatile first = std::malloc(120 << 10);
  void* volatile grown = std::malloc(120 << 10);
  const auto from = (reinterpret_cast<std::uintptr_t>(grown) + (120 << 10) + large - 1) & ~(large - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(large - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(grown);
  std::free(first);
}
#else
void advise_large_heap_pages() {}
#endif

}  // namespace zelvar::engine
