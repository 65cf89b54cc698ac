#pragma once
// A memo table: an ordered map from keys to computed values, kept by one user
// (or under the user's own lock).
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/abort.h"

namespace zelvar::cache_map {

template <class Key, class Value>
class cache_map {
 public:
  // Stores the value, replacing any value under the key.
  void set(Key key, Value value) { map_.insert_or_assign(std::move(key), std::move(value)); }

  // Stores the value under a key that must be new: computing a value twice
  // means the caller's search-then-insert logic is broken.
  void insert(Key key, Value value) {
    if (!map_.try_emplace(std::move(key), std::move(value)).second)
      abort::abort("value is already cached");
  }

  std::optional<Value> search(const Key& key) const {
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }

  // All values, in ascending key order.
  std::vector<Value> values() const {
    std::vector<Value> out;
    out.reserve(map_.size());
    for (const auto& [key, value] : map_) out.push_back(value);
    return out;
  }

 private:
  std::map<Key, Value> map_;
};

}  // namespace zelvar::cache_map
