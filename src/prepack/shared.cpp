#include "prepack/shared.h"

namespace zelvar::prepack::detail {

namespace {

// Set when the thread's queue has been destroyed: values released later
// (by statics destroyed at exit, after the thread's own objects) are freed
// at once. A plain flag, so it stays readable after the queue is gone.
thread_local bool queue_gone = false;

struct release_queue {
  std::vector<std::shared_ptr<const void>> items;
  bool draining = false;
  ~release_queue() { queue_gone = true; }
};

}  // namespace

void release_last(std::shared_ptr<const void> p) {
  if (queue_gone) {
    p.reset();
    return;
  }
  // Freeing a value frees the values it holds, which come back here; they
  // wait in the queue instead of nesting one destructor call per level.
  thread_local release_queue queue;
  queue.items.push_back(std::move(p));
  if (queue.draining) return;
  queue.draining = true;
  while (!queue.items.empty()) {
    std::shared_ptr<const void> last = std::move(queue.items.back());
    queue.items.pop_back();
    last.reset();
  }
  queue.draining = false;
}

}  // namespace zelvar::prepack::detail
