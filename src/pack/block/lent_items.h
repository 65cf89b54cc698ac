#pragma once
// An outside marker is measured for its used style and then packed, and
// each made the items of the same paragraph in the same style. From its
// measure to the end of its placing, its paragraph stands in a slot the
// thread points at: the first making of its items keeps them there, and a
// later making for the same paragraph with the same inputs takes them
// instead of making them again. Only the making (para_items) knows the
// inputs its items read and when they cannot depend on anything else, so
// what is kept is its own record, held here without its type.
#include <memory>

namespace zelvar::prepack {
struct para;
}

namespace zelvar::pack::lent_items {

struct slot {
  const prepack::para* para = nullptr;  // held by whoever lends it
  std::shared_ptr<const void> kept;
};

// The slot lent on this thread, or null: a plain pointer, read by every
// making of a paragraph's items at the cost of one load.
inline thread_local slot* current = nullptr;

// Owns the slot it lends, from lend on, and points the thread back at the
// slot lent before it when it ends. A placing that makes no items twice (a
// marker whose answers are kept) never lends.
class scope {
 public:
  scope() = default;
  ~scope() {
    if (lent_) current = before_;
  }
  scope(const scope&) = delete;
  scope& operator=(const scope&) = delete;
  void lend(const prepack::para* p) {
    if (!lent_) before_ = current;
    lent_ = true;
    own_ = slot{p, {}};
    current = &own_;
  }

 private:
  slot own_;
  slot* before_ = nullptr;
  bool lent_ = false;
};

}  // namespace zelvar::pack::lent_items
