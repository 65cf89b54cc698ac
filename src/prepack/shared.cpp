#include "prepack/shared.h"

#include <array>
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
  void push(std::shared_ptr<const void> p) {
    if (n_ < near_count && far_.empty())
      new (near_room_ + n_++ * sizeof(handle)) handle(std::move(p));
    else
      far_.push_back(std::move(p));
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

}  // namespace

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
