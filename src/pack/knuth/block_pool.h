#pragma once
// An allocator that keeps freed single objects of one size on a per-thread
// free list, for the records the line breakers make and drop by the
// hundred per paragraph (list cells, break points, solution paths). The
// general heap keeps only a few freed blocks of a size at hand; a
// paragraph frees its cells in bursts of hundreds, which then went through
// the heap's slow paths, and were asked for again a moment later.
//
// Each thread keeps at most `k_pool_cap` blocks of a size; beyond that a
// block goes back to the heap, so the pool never holds more than a little
// memory per thread. A block freed on another thread than the one that
// made it joins that other thread's list: blocks are plain heap memory of
// the size. A thread's list is freed when the thread ends; a block freed
// after that goes straight back to the heap. Under AddressSanitizer every
// block goes to the heap, so that use after free is still caught.
#include <cstddef>
#include <new>

namespace zelvar::pack::knuth {

namespace pool_detail {

// GCC names the sanitizers with macros, clang only through __has_feature:
// a clang build that pooled would hide every use of a freed cell.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELVAR_BLOCK_POOLING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELVAR_BLOCK_POOLING 0
#endif
#endif
#ifndef ZELVAR_BLOCK_POOLING
#define ZELVAR_BLOCK_POOLING 1
#endif
inline constexpr bool k_pooling = ZELVAR_BLOCK_POOLING;

inline constexpr std::size_t k_pool_cap = 4096;

struct free_block {
  free_block* next;
};

// Set once this thread's lists are gone (trivially destructible, so it
// can still be read while the thread's other objects are destroyed).
inline bool& pools_gone() {
  thread_local bool gone = false;
  return gone;
}

template <std::size_t Size>
struct size_pool {
  free_block* head = nullptr;
  std::size_t count = 0;
  ~size_pool() {
    pools_gone() = true;
    while (head) {
      free_block* next = head->next;
      ::operator delete(head);
      head = next;
    }
  }
};

template <std::size_t Size>
size_pool<Size>& pool_of() {
  thread_local size_pool<Size> p;
  return p;
}

// This thread's pool for blocks of T, or null when T's blocks go straight
// to the heap: pooling off, a block too small to hold the free-list link,
// or the thread's pools already gone.
// Inline always: a walk takes a cell at every item it evaluates, and in a
// large caller GCC may leave this out of line, a call per cell.
template <class T>
[[gnu::always_inline]] inline size_pool<sizeof(T)>* pool_for() {
  if constexpr (k_pooling && sizeof(T) >= sizeof(free_block))
    if (!pools_gone()) return &pool_of<sizeof(T)>();
  return nullptr;
}

}  // namespace pool_detail

// Blocks of T given back one after another on one thread, as a chain of
// list cells is freed: the thread's pool is looked up once for them all
// rather than once a block (a thread-local read and its guard each time).
// block_pool_allocator::deallocate gives its single blocks back through
// this too.
// Made and used on one thread, within one call: the pool it found must not
// end meanwhile, and it ends only with the thread.
template <class T>
class block_pool_returns {
 public:
  block_pool_returns() : pool_(pool_detail::pool_for<T>()) {}
  void give_back(T* ptr) noexcept {
    if (pool_ && pool_->count < pool_detail::k_pool_cap) {
      pool_->head = ::new (static_cast<void*>(ptr)) pool_detail::free_block{pool_->head};
      ++pool_->count;
      return;
    }
    ::operator delete(ptr);
  }

 private:
  pool_detail::size_pool<sizeof(T)>* pool_;
};

template <class T>
struct block_pool_allocator {
  using value_type = T;
  block_pool_allocator() = default;
  template <class U>
  block_pool_allocator(const block_pool_allocator<U>&) {}

  // Inline always: a walk takes a cell at every item it evaluates, and
  // out of line the call cost as much as taking the block.
  [[gnu::always_inline]] T* allocate(std::size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (n == 1) {
      if (auto* p = pool_detail::pool_for<T>()) {
        if (pool_detail::free_block* b = p->head) {
          p->head = b->next;
          --p->count;
          return reinterpret_cast<T*>(b);
        }
      }
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* ptr, std::size_t n) {
    if (n == 1) return block_pool_returns<T>().give_back(ptr);
    ::operator delete(ptr);
  }
  friend bool operator==(const block_pool_allocator&, const block_pool_allocator&) { return true; }
};

}  // namespace zelvar::pack::knuth
