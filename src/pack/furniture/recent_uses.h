#pragma once
// The few entries a per-thread memo of page furniture keeps. A full memo
// gives up the entry used longest ago, not the oldest one: a page number
// makes a new entry on every page that no later page finds, and a ring
// would let those push out a running header's entries, which the next
// pages would have found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvar::pack::static_ {

template <class Entry, std::size_t Room>
class recent_uses {
 public:
  // The first entry `match` accepts, noted as used now; null for none.
  template <class Match>
  Entry* find(const Match& match) {
    for (slot& s : slots_)
      if (match(s.entry)) {
        s.used = ++clock_;
        return &s.entry;
      }
    return nullptr;
  }
  void keep(Entry e) {
    if (slots_.size() < Room) {
      slots_.push_back({std::move(e), ++clock_});
      return;
    }
    slot& oldest = *std::min_element(slots_.begin(), slots_.end(),
                                     [](const slot& x, const slot& y) { return x.used < y.used; });
    oldest = {std::move(e), ++clock_};
  }
  void clear() {
    slots_.clear();
    clock_ = 0;
  }

 private:
  struct slot {
    Entry entry;
    std::uint64_t used;  // the clock when the entry was last made or found
  };
  std::vector<slot> slots_;
  std::uint64_t clock_ = 0;
};

}  // namespace zelvar::pack::static_
