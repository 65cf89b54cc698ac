#include "prepack/shared.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace zelvar::prepack::detail {

namespace {

// The values waiting to be freed by the outermost release on this thread.
// It lives in that release's frame, not in a thread-local object: a static
// that holds prepared records is destroyed after the thread's own objects,
// and its release must still find a live queue. The first few entries need
// no allocation, so freeing a small record costs no more than the record.
class release_queue {
 public:
  release_queue() = default;
  release_queue(const release_queue&) = delete;
  release_queue& operator=(const release_queue&) = delete;
  ~release_queue() {
    while (n_ > 0) near(--n_).~handle();
  }
  // Runs inside destructors, so it must not throw. When the queue cannot
  // grow (the heap is spent, as when a run that ran out of memory unwinds),
  // the value is freed here instead: that nests one call per level of what
  // it holds, but it frees everything and lets the error reach the caller.
  void push(std::shared_ptr<const void> p) noexcept {
    if (n_ < near_count && far_.empty()) {
      new (near_room_ + n_++ * sizeof(handle)) handle(std::move(p));
      return;
    }
    try {
      far_.push_back(std::move(p));
      return;
    } catch (const std::bad_alloc&) {
    }
    // Freed outside the handler: an exception in flight per level would
    // take the runtime's small emergency pool, which a few hundred nested
    // levels spend, and the program would be terminated after all.
    p.reset();
  }
  // Takes the latest entry out and drops it; false when none is left.
  bool drop_one() {
    handle last;
    if (!far_.empty()) {
      last = std::move(far_.back());
      far_.pop_back();
    } else if (n_ > 0) {
      handle& at = near(--n_);
      last = std::move(at);
      at.~handle();
    } else {
      return false;
    }
    last.reset();
    return true;
  }

 private:
  using handle = std::shared_ptr<const void>;
  static constexpr std::size_t near_count = 16;
  // Raw room, so that a release that queues nothing, most of them, neither
  // fills nor empties sixteen handles.
  handle& near(std::size_t k) { return *std::launder(reinterpret_cast<handle*>(near_room_ + k * sizeof(handle))); }

  alignas(handle) unsigned char near_room_[near_count * sizeof(handle)];
  std::size_t n_ = 0;
  std::vector<handle> far_;
};

// Trivially destructible, so it is usable for as long as the thread runs.
thread_local release_queue* draining = nullptr;

// The record pool's free lists and the rest of its current slab. Plain
// data, so that it is usable for as long as the thread runs.
constexpr std::size_t pool_sizes = pool_largest / pool_step;
constexpr std::size_t slab_bytes = std::size_t{64} << 10;

struct free_block {
  free_block* next;
};
struct pool_lists {
  std::array<free_block*, pool_sizes> free;
  char* at;
  std::size_t left;
  // A bit for each size whose list may hold a block: set whenever a block
  // is listed (given back, a split's rest, or every size when an ended
  // thread's lists are taken up), cleared only when a search finds the
  // list empty.
  std::uint32_t maybe_free;
  bool started;  // has cut or taken up blocks of its own
};
static_assert(pool_sizes <= 32, "one bit of maybe_free for each size");
thread_local pool_lists pool{};

// Slabs and the lists of ended threads live on the heap, never destroyed:
// a thread may end, and a record be freed, after static destruction.
std::mutex& pool_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
// Every slab stays listed here, so that memory the pool holds is never
// taken for lost by a leak check at exit.
std::vector<void*>& slabs() {
  static auto* v = new std::vector<void*>();
  return *v;
}
std::vector<pool_lists>& left_behind() {
  static auto* v = new std::vector<pool_lists>();
  return *v;
}

char* new_slab() {
  const std::lock_guard<std::mutex> hold(pool_mutex());
  slabs().reserve(slabs().size() + 1);  // so that a listed slab is never lost to a throw
  void* p = std::malloc(slab_bytes);
  if (p == nullptr) throw std::bad_alloc();
  slabs().push_back(p);
  return static_cast<char*>(p);
}

bool holds_blocks(const pool_lists& l) {
  if (l.left > 0) return true;
  for (free_block* b : l.free)
    if (b != nullptr) return true;
  return false;
}

// Hands the thread's lists on when it ends. Records freed by the thread's
// own objects destroyed after this go on fresh lists and stay unused.
struct pool_keeper {
  ~pool_keeper() {
    const pool_lists mine = pool;
    pool = pool_lists{};
    pool.started = true;
    if (!holds_blocks(mine)) return;
    try {
      const std::lock_guard<std::mutex> hold(pool_mutex());
      left_behind().push_back(mine);
    } catch (...) {
      // No room to list them: the blocks stay unused, as before.
    }
  }
};

// The first time a thread needs a block it has none of, it takes up the
// lists an ended thread left, with its own few freed blocks put in front.
void start_pool() {
  static thread_local pool_keeper keeper;
  (void)keeper;
  pool.started = true;
  pool_lists taken{};
  {
    const std::lock_guard<std::mutex> hold(pool_mutex());
    if (left_behind().empty()) return;
    taken = left_behind().back();
    left_behind().pop_back();
  }
  for (std::size_t k = 0; k < pool_sizes; ++k)
    while (free_block* b = pool.free[k]) {
      pool.free[k] = b->next;
      b->next = taken.free[k];
      taken.free[k] = b;
    }
  pool = taken;
  pool.maybe_free = ~std::uint32_t{0};
  pool.started = true;
}

std::size_t size_index(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / pool_step; }

// A block never used yet, cut from the current slab. Out of line, so that
// taking a freed block stays a few instructions.
[[gnu::noinline]] void* take_fresh(std::size_t k) {
  if (!pool.started) {
    start_pool();
    if (free_block* b = pool.free[k]) {
      pool.free[k] = b->next;
      return b;
    }
  }
  // A stage may free records of one size while it makes records of
  // another: a freed block of the nearest larger size is split, the rest
  // listed at its own size, before a fresh block is cut. Cutting only (the
  // path below) grew the slabs by 3 MB during the book's layout while as
  // much lay free in them at other sizes.
  for (std::uint32_t larger = pool.maybe_free & ~((std::uint32_t{2} << k) - 1); larger != 0; larger &= larger - 1) {
    const auto j = static_cast<std::size_t>(std::countr_zero(larger));
    free_block* b = pool.free[j];
    if (b == nullptr) {
      pool.maybe_free &= ~(std::uint32_t{1} << j);
      continue;
    }
    pool.free[j] = b->next;
    auto* rest = reinterpret_cast<free_block*>(reinterpret_cast<char*>(b) + (k + 1) * pool_step);
    const std::size_t r = j - k - 1;  // (j - k) steps are left
    rest->next = pool.free[r];
    pool.free[r] = rest;
    pool.maybe_free |= std::uint32_t{1} << r;
    return b;
  }
  const std::size_t size = (k + 1) * pool_step;
  if (pool.left < size) {
    // The rest of the old slab, less than the largest block, stays unused.
    pool.at = new_slab();
    pool.left = slab_bytes;
  }
  void* p = pool.at;
  pool.at += size;
  pool.left -= size;
  return p;
}

// The chunk store. A chunk's count starts at `reserve`, more than it can
// ever cut, and is not touched as blocks are cut: the thread that cuts from
// it counts them apart and, once it moves on, takes off the reserve less
// what it cut. Until then the count stays above zero whatever is freed;
// after, it is the number of blocks still held, and the free that brings
// it to zero hands the chunk back.
struct store_head {
  std::atomic<std::size_t> count;
};
constexpr std::size_t store_head_room = (sizeof(store_head) + store_step - 1) / store_step * store_step;
constexpr std::size_t store_reserve = std::size_t{1} << 40;
// Each block has its chunk's address in the step before it. Chunks aligned
// to their size would need none, but the general allocator cuts an aligned
// chunk from room twice its size and leaves the rest to smaller requests:
// book1's peak memory grew by 2 MiB, book4's by 6.
constexpr std::size_t store_link = store_step;
static_assert(sizeof(char*) <= store_link && store_head_room + store_link + store_largest <= store_chunk_bytes);

// Plain data, so that it is usable for as long as the thread runs.
struct store_state {
  char* at;     // where the next block's link is written
  char* end;    // the end of the current chunk
  char* chunk;  // the current chunk; null when there is none
  std::size_t cut;  // blocks cut from it and not given back to its room
  bool started;  // has a keeper to let its chunk go at the thread's end
  bool ended;    // the keeper has run
};
thread_local store_state store{};

std::atomic<std::size_t> chunks_held{0};

// The room a block of `bytes` takes, its link included.
std::size_t store_room(std::size_t bytes) { return store_link + (bytes + store_step - 1) / store_step * store_step; }

char* store_new_chunk(std::size_t count) {
  void* c = std::malloc(store_chunk_bytes);
  if (c == nullptr) throw std::bad_alloc();
  new (c) store_head{count};
  chunks_held.fetch_add(1, std::memory_order_relaxed);
  return static_cast<char*>(c);
}

void store_count_down(char* chunk, std::size_t by) noexcept {
  auto& count = reinterpret_cast<store_head*>(chunk)->count;
  if (count.fetch_sub(by, std::memory_order_acq_rel) != by) return;
  chunks_held.fetch_sub(1, std::memory_order_relaxed);
  std::free(chunk);
}

void store_let_go() noexcept {
  if (store.chunk != nullptr) store_count_down(store.chunk, store_reserve - store.cut);
  store.at = store.end = store.chunk = nullptr;
  store.cut = 0;
}

struct store_keeper {
  ~store_keeper() {
    store_let_go();
    store.ended = true;
  }
};

char* store_linked(char* at, char* chunk) {
  *reinterpret_cast<char**>(at) = chunk;
  return at + store_link;
}

// A block the current chunk has no room for. Out of line, so that the usual
// cut stays a few instructions.
[[gnu::noinline]] void* store_take_fresh(std::size_t room) {
  if (!store.started) {
    static thread_local store_keeper keeper;
    (void)keeper;
    store.started = true;
  }
  if (store.ended) {
    // Past the thread's end (a thread-local object's last lists): a chunk
    // of its own, counted for its one block, which nobody cuts from again.
    char* c = store_new_chunk(1);
    return store_linked(c + store_head_room, c);
  }
  char* c = store_new_chunk(store_reserve);
  store_let_go();
  store.chunk = c;
  store.at = c + store_head_room + room;
  store.end = c + store_chunk_bytes;
  store.cut = 1;
  return store_linked(c + store_head_room, c);
}

}  // namespace

void* store_take(std::size_t bytes) {
  const std::size_t room = store_room(bytes);
  if (static_cast<std::size_t>(store.end - store.at) >= room) {
    char* at = store.at;
    store.at += room;
    ++store.cut;
    return store_linked(at, store.chunk);
  }
  return store_take_fresh(room);
}

void store_give(void* p, std::size_t bytes) noexcept {
  char* const at = static_cast<char*>(p) - store_link;
  char* const chunk = *reinterpret_cast<char**>(at);
  if (at + store_room(bytes) == store.at && chunk == store.chunk) {
    store.at = at;
    --store.cut;
    return;
  }
  store_count_down(chunk, 1);
}

std::size_t store_chunks_held() noexcept { return chunks_held.load(std::memory_order_relaxed); }

void* pool_take(std::size_t bytes) {
  const std::size_t k = size_index(bytes);
  if (free_block* b = pool.free[k]) {
    pool.free[k] = b->next;
    // The freed blocks of a tree lie scattered and mostly out of cache by
    // the time they are taken again: fetching the next one into cache now
    // hides the miss behind the record about to be built in this one.
    __builtin_prefetch(b->next, 1);
    return b;
  }
  return take_fresh(k);
}

void pool_give(void* p, std::size_t bytes) noexcept {
  auto* b = static_cast<free_block*>(p);
  const std::size_t k = size_index(bytes);
  b->next = pool.free[k];
  pool.free[k] = b;
  pool.maybe_free |= std::uint32_t{1} << k;
}

void release_last(std::shared_ptr<const void> p) {
  // Freeing a value frees the values it holds, which come back here; they
  // wait in the queue instead of nesting one destructor call per level.
  if (draining != nullptr) {
    draining->push(std::move(p));
    return;
  }
  release_queue queue;
  draining = &queue;
  p.reset();
  while (queue.drop_one()) {
  }
  draining = nullptr;
}

}  // namespace zelvar::prepack::detail
