#pragma once
// An outside marker is measured for its used style and then packed, and
// each made the items of the same paragraph in the same style. From its
// measure to the end of its placing, its paragraph stands in this thread's
// slot: the first
// making of its items keeps them there, and a later making for the same
// paragraph with the same inputs takes them instead of making them again.
// Only the making (para_items) knows the inputs its items read and when
// they cannot depend on anything else, so what is kept is its own record,
// held here without its type. A scope takes the slot and gives back what
// it held before.
#include <memory>

namespace zelvar::prepack {
struct para;
}

namespace zelvar::pack::lent_items {

struct slot {
  const prepack::para* para = nullptr;  // held by whoever took the slot
  std::shared_ptr<const void> kept;
};

slot& mine();

// Takes the slot only once lend is called, so that a placing that makes no
// items twice (a marker whose answers are kept) does not touch it.
class scope {
 public:
  scope() = default;
  ~scope();
  scope(const scope&) = delete;
  scope& operator=(const scope&) = delete;
  void lend(const prepack::para* p);

 private:
  slot saved_;
  bool taken_ = false;
};

}  // namespace zelvar::pack::lent_items
