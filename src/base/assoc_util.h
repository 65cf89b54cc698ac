#pragma once
// Association lists: ordered lists of (key, value) pairs, keys compared by
// their type's equality.
#include <optional>
#include <utility>
#include <vector>

namespace zelvar::assoc_util {

template <class K, class V>
using assoc_list = std::vector<std::pair<K, V>>;

// The list with the value of the first pair whose key equals `key` replaced;
// none when no pair has the key.
template <class K, class V>
std::optional<assoc_list<K, V>> update(const K& key, V value, assoc_list<K, V> list) {
  for (auto& [k, v] : list) {
    if (k == key) {
      v = std::move(value);
      return list;
    }
  }
  return std::nullopt;
}

// The value of the last pair with the key.
template <class K, class V>
std::optional<V> search_last(const assoc_list<K, V>& list, const K& key) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->first == key) return it->second;
  return std::nullopt;
}

template <class K, class V>
V lookup_last_or_default(const assoc_list<K, V>& list, const K& key, V fallback) {
  auto found = search_last(list, key);
  return found ? std::move(*found) : std::move(fallback);
}

}  // namespace zelvar::assoc_util
