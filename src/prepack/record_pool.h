#pragma once
// The record pool that box preparation's records come from (make_record):
// a document makes and frees hundreds of thousands of small records, most
// of them together when a tree goes, and the general allocator spent more
// on sorting and merging those frees than the walk spent making the
// records. Kept apart from the record handles, so that the small
// persistent maps those records hold can take their nodes from it too.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace zelvar::prepack {

namespace detail {
// The record pool: blocks of up to pool_largest bytes in steps of
// pool_step, kept per size on free lists of the thread that frees them (a
// block may go back on another thread than the one that took it). Its
// memory is never handed back, so a block stays valid for as long as a
// record holds it, even past the thread's end. A size with no freed block
// of its own splits a freed larger one before cutting a fresh block
// (split blocks are never joined again), so a stage that frees records of
// one size while it makes smaller ones reuses their room. A thread that
// ends leaves its free lists to the next thread that starts cutting
// blocks, so a thread per job does not strand a job's worth each time.
// Sanitizer builds take every block from the general allocator, so that
// their checks still see each record come and go. Defined in shared.cpp.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELVAR_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELVAR_RECORD_POOL 0
#endif
#endif
#ifndef ZELVAR_RECORD_POOL
#define ZELVAR_RECORD_POOL 1
#endif
inline constexpr std::size_t pool_step = 16;
inline constexpr std::size_t pool_largest = 512;
static_assert(pool_largest % pool_step == 0);
void* pool_take(std::size_t bytes);
void pool_give(void* p, std::size_t bytes) noexcept;

template <class T>
struct record_allocator {
  using value_type = T;
  record_allocator() = default;
  template <class U>
  record_allocator(const record_allocator<U>&) noexcept {}
  static constexpr bool pooled(std::size_t n) {
    return ZELVAR_RECORD_POOL && alignof(T) <= pool_step && n <= pool_largest / sizeof(T);
  }
  T* allocate(std::size_t n) {
    if (pooled(n)) return static_cast<T*>(pool_take(n * sizeof(T)));
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (pooled(n)) pool_give(p, n * sizeof(T));
    else std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  friend bool operator==(const record_allocator&, const record_allocator<U>&) {
    return true;
  }
};

// The chunk store, for lists that are made in order and mostly let go
// together long after (a line's items, which live until their page is
// written): each list is cut from the thread's current chunk, and a chunk
// goes back to the general allocator once the last list cut from it is
// freed, so unlike the record pool it holds no memory that nothing uses.
// Cutting and freeing cost a few instructions where the general allocator,
// whose bins by then hold nothing of the size, took a slow path both ways.
// A list freed on any thread counts down its chunk; the one cut last on the
// thread that frees it gives its room back to be cut again, so a list made
// and dropped at once (a line refused by its page) wastes nothing. A block
// finds its chunk by a link in the step before it; defined in shared.cpp.
// Sanitizer builds take every block from the general allocator.
inline constexpr std::size_t store_chunk_bytes = std::size_t{16} << 10;
inline constexpr std::size_t store_step = 16;
inline constexpr std::size_t store_largest = 1024;
static_assert(store_largest % store_step == 0 && store_largest * 8 <= store_chunk_bytes);
void* store_take(std::size_t bytes);
void store_give(void* p, std::size_t bytes) noexcept;

template <class T>
struct chunk_allocator {
  using value_type = T;
  chunk_allocator() = default;
  template <class U>
  chunk_allocator(const chunk_allocator<U>&) noexcept {}
  static constexpr bool stored(std::size_t n) {
    return ZELVAR_RECORD_POOL && alignof(T) <= store_step && n <= store_largest / sizeof(T);
  }
  T* allocate(std::size_t n) {
    if (stored(n)) return static_cast<T*>(store_take(n * sizeof(T)));
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (stored(n)) store_give(p, n * sizeof(T));
    else std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  friend bool operator==(const chunk_allocator&, const chunk_allocator<U>&) {
    return true;
  }
};
}  // namespace detail

// A record and its count in one block of the record pool.
template <class T, class... A>
std::shared_ptr<T> make_record(A&&... a) {
  return std::allocate_shared<T>(detail::record_allocator<std::remove_cv_t<T>>{}, std::forward<A>(a)...);
}

}  // namespace zelvar::prepack
