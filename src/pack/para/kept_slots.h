#pragma once
// The slots of a small memo of a few hot keys, found by a hash of the key.
// The slots go in sets of `Ways`: keys that meet in a set are kept
// side by side, and a new key replaces the one of its set filled longest
// ago (first in, first out: a hit does not make a key younger). With one slot
// per set, two keys a page asks for in turn that happened to meet would put
// each other out on every call, and where records are made moves with every
// change to what is allocated before them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zelvar::pack::para_main {

template <class Slot, std::size_t Sets, std::size_t Ways>
class kept_slots {
  // The replacement turn is kept in a byte.
  static_assert(Sets > 0 && Ways > 0 && Ways <= 256);

 public:
  struct found {
    Slot* slot;
    // It holds the key; else it is the one to fill: the miss has already
    // moved the set's replacement turn on, and the caller fills this slot.
    bool kept;
  };

  // The slot of the set of `hash` that `holds` accepts, or the one of the
  // set filled longest ago.
  template <class Holds>
  found find(std::size_t hash, Holds&& holds) {
    const std::size_t set = hash % Sets;
    std::array<Slot, Ways>& ways = slots_[set];
    for (Slot& s : ways)
      if (holds(s)) return {&s, true};
    Slot& oldest = ways[next_[set]];
    next_[set] = static_cast<std::uint8_t>((next_[set] + 1) % Ways);
    return {&oldest, false};
  }

  void clear() {
    slots_ = {};
    next_ = {};
  }

 private:
  std::array<std::array<Slot, Ways>, Sets> slots_{};
  std::array<std::uint8_t, Sets> next_{};
};

}  // namespace zelvar::pack::para_main
