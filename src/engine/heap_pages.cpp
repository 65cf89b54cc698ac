#include "engine/heap_pages.h"

#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

namespace zelvar::engine {

namespace {
constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
}

address_range heap_growth_to_advise(const void* before, const void* after, const void* first,
                                    const void* grown, std::size_t step, std::size_t block) {
  const void* failed = reinterpret_cast<const void*>(std::intptr_t{-1});
  if (first == nullptr || grown == nullptr || before == failed || after == failed) return {};
  const auto low = reinterpret_cast<std::uintptr_t>(before);
  const auto high = reinterpret_cast<std::uintptr_t>(after);
  if (high <= low || high - low > step + 2 * block) return {};
  const auto from = (low + large_page - 1) & ~(large_page - 1);
  const auto to = high & ~(large_page - 1);
  if (to <= from) return {};
  return {from, to};
}

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
namespace {

// The C library asks for the whole step at every growth of the heap (its
// fallback to a mapping too), so wherever address space or commit charge is
// bounded the step would turn a small run into an out-of-memory failure.
bool room_is_unbounded() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return false;
  }
  std::ifstream policy("/proc/sys/vm/overcommit_memory");
  int mode = -1;
  // Mode 2 charges every mapped byte against a fixed commit limit.
  return static_cast<bool>(policy >> mode) && mode != 2;
}

}  // namespace

void advise_large_heap_pages() {
  if (!room_is_unbounded()) return;
  // Room reserved above the heap's top each time it grows: the 4x book's
  // heap fits in one step. Untouched room costs address space and commit
  // charge, not memory.
  constexpr std::size_t step = std::size_t{256} << 20;
  // The C library maps blocks from 128 KB apart from the heap, raising that
  // threshold only to the largest mapped block freed so far; fixed here,
  // every block up to 32 MB comes from the advised heap instead, and
  // trimming still keeps a step's room at the top. Six 27 MB decoded images
  // moved the peak from 60.7 to 61.4 MB.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, static_cast<int>(step));
  // Two blocks below the mapping threshold that the start-up heap cannot
  // hold: the second makes it grow by the step. Volatile, or the compiler
  // would drop a block that is never used.
  constexpr std::size_t block = std::size_t{120} << 10;
  const void* before = sbrk(0);
  void* volatile first = std::malloc(block);
  void* volatile grown = std::malloc(block);
  const void* after = sbrk(0);
  const auto range = heap_growth_to_advise(before, after, first, grown, step, block);
  if (range.to > range.from)
    madvise(reinterpret_cast<void*>(range.from), range.to - range.from, MADV_HUGEPAGE);
  std::free(grown);
  std::free(first);
}
#else
void advise_large_heap_pages() {}
#endif

#if defined(__linux__) && defined(__GLIBC__)
void merge_freed_small_blocks() { mallopt(M_MXFAST, 0); }
#else
void merge_freed_small_blocks() {}
#endif

}  // namespace zelvar::engine
