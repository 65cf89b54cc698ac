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
#include <cstdlib>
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

// A size's list on this thread. Plain data, constant-initialised, so that
// reaching it costs no guard of a thread-local object: a walk takes a cell
// at every item it evaluates, and the guard and the check that the lists
// were not gone yet cost two tests a block. The list is emptied when the
// thread ends by a keeper set up as the first block is given back: `count`
// starts at the cap, which sends that block the slow way. Once the keeper
// has run, the list is gone for good and every block goes to the heap.
enum class pool_state : unsigned char { unkept, kept, gone };
struct size_pool {
  free_block* head = nullptr;  // never set unless kept
  std::size_t count = k_pool_cap;
  pool_state state = pool_state::unkept;
};

template <std::size_t Size>
inline thread_local constinit size_pool pool_of{};

template <std::size_t Size>
struct pool_keeper {
  ~pool_keeper() {
    size_pool& p = pool_of<Size>;
    free_block* b = p.head;
    p = {.head = nullptr, .count = k_pool_cap, .state = pool_state::gone};
    while (b) {
      free_block* next = b->next;
      ::operator delete(b);
      b = next;
    }
  }
};

// The slow way of giving a block back: the first block of the size on this
// thread sets up the keeper and starts the list; a full list, or one gone,
// hands the block to the heap.
template <std::size_t Size>
[[gnu::noinline]] void give_back_slow(size_pool& p, void* ptr) noexcept {
  if (p.state == pool_state::unkept) {
    static thread_local pool_keeper<Size> keeper;
    (void)keeper;
    p.state = pool_state::kept;
    p.count = 0;
  }
  if (p.state == pool_state::kept && p.count < k_pool_cap) {
    p.head = ::new (ptr) free_block{p.head};
    ++p.count;
    return;
  }
  ::operator delete(ptr);
}

// Whether T's blocks are pooled: pooling on, and a block large enough to
// hold the free-list link.
template <class T>
inline constexpr bool pooled = k_pooling && sizeof(T) >= sizeof(free_block);

}  // namespace pool_detail

// Blocks of T given back one after another on one thread, as a chain of
// list cells is freed: the thread's list is looked up once for them all.
// block_pool_allocator::deallocate gives its single blocks back through
// this too. Made and used on one thread, within one call.
template <class T>
class block_pool_returns {
 public:
  block_pool_returns() {
    if constexpr (pool_detail::pooled<T>) pool_ = &pool_detail::pool_of<sizeof(T)>;
  }
  void give_back(T* ptr) noexcept {
    if constexpr (pool_detail::pooled<T>) {
      if (pool_->count < pool_detail::k_pool_cap) [[likely]] {
        pool_->head = ::new (static_cast<void*>(ptr)) pool_detail::free_block{pool_->head};
        ++pool_->count;
        return;
      }
      return pool_detail::give_back_slow<sizeof(T)>(*pool_, ptr);
    }
    ::operator delete(ptr);
  }

 private:
  pool_detail::size_pool* pool_ = nullptr;
};

// Blocks of T given back in a run on one thread, as a chain of list cells
// is freed: the run links them in a chain of its own, in the order given,
// and puts that on the thread's list at once when done, instead of reading
// and writing the list's head and count through the thread's storage for
// every block (the element freed between two blocks may give blocks back
// itself, so each was read anew). Where the list has no room for them all
// (or is not kept yet, or gone) they go back one at a time as
// block_pool_returns gives them, so the cap holds as before. Made and used
// on one thread, within one call.
template <class T>
class block_pool_run {
 public:
  block_pool_run() = default;
  block_pool_run(const block_pool_run&) = delete;
  block_pool_run& operator=(const block_pool_run&) = delete;
  ~block_pool_run() { done(); }
  void give_back(T* ptr) noexcept {
    if constexpr (pool_detail::pooled<T>) {
      auto* b = ::new (static_cast<void*>(ptr)) pool_detail::free_block;
      *end_ = b;
      end_ = &b->next;
      ++count_;
      return;
    }
    ::operator delete(ptr);
  }

 private:
  void done() noexcept {
    if constexpr (pool_detail::pooled<T>) {
      if (!count_) return;
      pool_detail::size_pool& p = pool_detail::pool_of<sizeof(T)>;
      if (p.state == pool_detail::pool_state::kept && count_ <= pool_detail::k_pool_cap - p.count) {
        *end_ = p.head;
        p.head = first_;
        p.count += count_;
        return;
      }
      *end_ = nullptr;
      block_pool_returns<T> to_pool;
      for (pool_detail::free_block* b = first_; b;) {
        pool_detail::free_block* next = b->next;
        to_pool.give_back(reinterpret_cast<T*>(b));
        b = next;
      }
    }
  }
  pool_detail::free_block* first_ = nullptr;
  // Where the next block is linked: first_, else the last block's link.
  pool_detail::free_block** end_ = &first_;
  std::size_t count_ = 0;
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
    if constexpr (pool_detail::pooled<T>) {
      pool_detail::size_pool& p = pool_detail::pool_of<sizeof(T)>;
      if (n == 1) {
        if (pool_detail::free_block* b = p.head) {
          p.head = b->next;
          --p.count;
          return reinterpret_cast<T*>(b);
        }
      }
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  // Whether the thread's list holds a block for take_pooled: false too
  // where blocks of T are not pooled.
  [[gnu::always_inline]] static bool has_pooled() noexcept {
    if constexpr (pool_detail::pooled<T>) return pool_detail::pool_of<sizeof(T)>.head != nullptr;
    return false;
  }
  // allocate(1) for a caller that has seen has_pooled() hold, with no way
  // to the heap: no call is made, so a caller that makes nothing else
  // sets up no frame for one.
  // Where blocks of T are not pooled (the sanitizers' builds keep none)
  // has_pooled() never holds, so nothing reaches the stop below.
  [[gnu::always_inline]] static T* take_pooled() noexcept {
    if constexpr (!pool_detail::pooled<T>) {
      std::abort();
    } else {
      pool_detail::size_pool& p = pool_detail::pool_of<sizeof(T)>;
      pool_detail::free_block* b = p.head;
      p.head = b->next;
      --p.count;
      return reinterpret_cast<T*>(b);
    }
  }
  void deallocate(T* ptr, std::size_t n) {
    if (n == 1) return block_pool_returns<T>().give_back(ptr);
    ::operator delete(ptr);
  }
  friend bool operator==(const block_pool_allocator&, const block_pool_allocator&) { return true; }
};

}  // namespace zelvar::pack::knuth
