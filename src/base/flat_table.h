#pragma once
// A hash table kept in one array, for keys that are identities (a pointer,
// or a pair of them) and small values: a lookup reads one or two
// neighbouring slots, where a node-based map follows a pointer to a node
// of its own for every entry, and allocates one for every insertion. For
// tables that are only filled and looked up, then dropped whole: there is
// no erasure, and no order to walk them in.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelvar::flat_table {

// Mixes the key's identities into a hash whose high bits are used.
inline std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 31;
  x *= 0x9e3779b97f4a7c15ull;
  x ^= x >> 29;
  return x * 0xbf58476d1ce4e5b9ull;
}

template <class T>
std::uint64_t key_hash(T* p) {
  return mix(reinterpret_cast<std::uintptr_t>(p));
}
template <class A, class B>
std::uint64_t key_hash(const std::pair<A*, B*>& k) {
  return mix(reinterpret_cast<std::uintptr_t>(k.first) ^ std::rotl(mix(reinterpret_cast<std::uintptr_t>(k.second)), 17));
}

template <class Key, class Value>
class flat_table {
 public:
  // The value under the key, or null; valid until the next insertion.
  Value* find(const Key& key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  const Value* find(const Key& key) const { return const_cast<flat_table*>(this)->find(key); }
  bool contains(const Key& key) const { return find(key) != nullptr; }

  // As a map's try_emplace: the value goes in only under a key not held;
  // either way the entry under the key comes back, and whether it is new.
  std::pair<Value*, bool> try_emplace(const Key& key, const Value& value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      slot& s = slots_[i];
      if (!s.used) {
        s = {key, value, true};
        ++size_;
        return {&s.value, true};
      }
      if (s.key == key) return {&s.value, false};
    }
  }

  // Room for n entries in all, made at once, where the count is known.
  void reserve(std::size_t n) {
    if (2 * n > slots_.size()) grow_to(std::bit_ceil(std::max<std::size_t>(16, 2 * n)));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Lets go of the entries and the room they held.
  void release() {
    std::vector<slot>().swap(slots_);
    size_ = 0;
  }

 private:
  struct slot {
    Key key{};
    Value value{};
    bool used = false;
  };
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(const Key& key) const {
    return static_cast<std::size_t>(key_hash(key) >> (64 - std::countr_zero(slots_.size()))) & mask();
  }
  void grow() { grow_to(slots_.empty() ? 16 : 2 * slots_.size()); }
  void grow_to(std::size_t room) {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(room, slot{});
    size_ = 0;
    for (const slot& s : old)
      if (s.used) try_emplace(s.key, s.value);
  }
  std::vector<slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace zelvar::flat_table
