// The heap's large-page advice: which part of the heap's growth it covers,
// and that it leaves runs with bounded address space able to allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/heap_pages.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace zelvar::engine {
namespace {

constexpr std::uintptr_t mb = std::uintptr_t{1} << 20;

const void* at(std::uintptr_t address) { return reinterpret_cast<const void*>(address); }

TEST(HeapGrowthToAdvise, CoversOnlyTheAlignedGrowthOfOneContiguousStep) {
  const std::size_t step = 256 * mb;
  const std::size_t block = 120 << 10;
  const void* failed = at(static_cast<std::uintptr_t>(-1));
  const void* block_at = at(100 * mb);
  struct row {
    const char* name;
    const void* before;
    const void* after;
    const void* first;
    const void* grown;
    std::uintptr_t from, to;
  };
  const std::vector<row> rows = {
      {"normal growth, rounded inwards", at(100 * mb + 4096), at(356 * mb + 4096), block_at, block_at,
       102 * mb, 356 * mb},
      {"aligned ends kept", at(100 * mb), at(356 * mb), block_at, block_at, 100 * mb, 356 * mb},
      {"first block null", at(100 * mb), at(356 * mb), nullptr, block_at, 0, 0},
      {"grown block null", at(100 * mb), at(356 * mb), block_at, nullptr, 0, 0},
      {"top before unreadable", failed, at(356 * mb), block_at, block_at, 0, 0},
      {"top after unreadable", at(100 * mb), failed, block_at, block_at, 0, 0},
      {"top did not move", at(100 * mb), at(100 * mb), block_at, block_at, 0, 0},
      {"top moved down", at(356 * mb), at(100 * mb), block_at, block_at, 0, 0},
      {"growth larger than the step and blocks", at(100 * mb), at(100 * mb + step + 2 * block + 1),
       block_at, block_at, 0, 0},
      {"growth within one large page", at(100 * mb + 4096), at(101 * mb), block_at, block_at, 0, 0},
  };
  for (const row& r : rows) {
    const address_range range = heap_growth_to_advise(r.before, r.after, r.first, r.grown, step, block);
    const bool empty = range.to <= range.from;
    if (r.from == r.to) {
      EXPECT_TRUE(empty) << r.name;
    } else {
      EXPECT_EQ(range.from, r.from) << r.name;
      EXPECT_EQ(range.to, r.to) << r.name;
    }
  }
}

#if defined(__linux__)
std::uintptr_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::uintptr_t pages = 0;
  statm >> pages;
  return pages * 4096;
}

// Allocates 32 MB in heap-sized blocks with the address space bounded to
// well under the heap's growth step, as `ulimit -v` would.
int allocate_under_bounded_address_space() {
  const rlim_t bound = address_space_in_use() + 100 * mb;
  const rlimit limit{bound, bound};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  advise_large_heap_pages();
  std::vector<void*> blocks;
  blocks.reserve(512);
  for (int i = 0; i < 512; ++i) {
    void* p = std::malloc(64 << 10);
    if (p == nullptr) return 1;
    static_cast<volatile char*>(p)[0] = 1;
    blocks.push_back(p);
  }
  for (void* p : blocks) std::free(p);
  return 0;
}

TEST(AdviseLargeHeapPages, LeavesABoundedAddressSpaceUsable) {
  // A fresh process, so no earlier test's start-up has set the heap's step.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(allocate_under_bounded_address_space()), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace zelvar::engine
