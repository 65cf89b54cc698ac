#include "prepack/shared.h"

#include <array>
#include <cstddef>

namespace zelvar::prepack::detail {

namespace {

// The values waiting to be freed by the outermost release on this thread.
// It lives in that release's frame, not in a thread-local object: a static
// that holds prepared records is destroyed after the thread's own objects,
// and its release must still find a live queue. The first few entries need
// no allocation, so freeing a small record costs no more than the record.
class release_queue {
 public:
  void push(std::shared_ptr<const void> p) {
    if (n_ < near_.size() && far_.empty())
      near_[n_++] = std::move(p);
    else
      far_.push_back(std::move(p));
  }
  // Takes the latest entry out and drops it; false when none is left.
  bool drop_one() {
    std::shared_ptr<const void> last;
    if (!far_.empty()) {
      last = std::move(far_.back());
      far_.pop_back();
    } else if (n_ > 0) {
      last = std::move(near_[--n_]);
    } else {
      return false;
    }
    last.reset();
    return true;
  }

 private:
  std::array<std::shared_ptr<const void>, 16> near_{};
  std::size_t n_ = 0;
  std::vector<std::shared_ptr<const void>> far_;
};

// Trivially destructible, so it is usable for as long as the thread runs.
thread_local release_queue* draining = nullptr;

}  // namespace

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
