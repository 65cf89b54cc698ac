#include "prepack/shared.h"

namespace zelvar::prepack::detail {

void release_last(std::shared_ptr<const void> p) {
  // Freeing a value frees the values it holds, which come back here; they
  // wait in the queue instead of nesting one destructor call per level.
  thread_local std::vector<std::shared_ptr<const void>> queue;
  thread_local bool draining = false;
  queue.push_back(std::move(p));
  if (draining) return;
  draining = true;
  while (!queue.empty()) {
    std::shared_ptr<const void> last = std::move(queue.back());
    queue.pop_back();
    last.reset();
  }
  draining = false;
}

}  // namespace zelvar::prepack::detail
