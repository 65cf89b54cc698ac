#pragma once
// Counts the heap blocks this thread takes while a heap_count lives. The
// counting operator new lives in heap_count.cpp, which replaces the
// global one: a test executable that counts adds that file to its own
// sources, and every allocation of that executable then goes through it.
#include <cstddef>

namespace zelvar::test {

extern thread_local std::size_t heap_taken;
extern thread_local bool heap_counting;

struct heap_count {
  heap_count() { heap_taken = 0, heap_counting = true; }
  ~heap_count() { heap_counting = false; }
  heap_count(const heap_count&) = delete;
  heap_count& operator=(const heap_count&) = delete;
  std::size_t taken() const { return heap_taken; }
};

}  // namespace zelvar::test
