#pragma once
// The queue of waiting page-break paths: a binomial heap decides which
// element leaves, and a sorted set of the members checks every answer by key.
// Immutable: an operation returns a new queue sharing the untouched trees;
// the member set is shared until an operation changes it.
//
// Every insertion takes a counter one lower than the last, so equal keys in
// the set order the later insertion first, as the heap does. The element
// handed out is always the heap's; the set only confirms that its key is the
// least key, and a disagreement is a broken invariant.
//
// The element type supplies has_priority_over(a, b) and get_key(a) by
// argument-dependent lookup; keys need equality and order, elements order.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "base/abort.h"
#include "pack/common/binomial_heap.h"

namespace zelvar::checked_heap {

template <class T>
concept key_prioritized = binomial_heap::prioritized<T> && requires(const T& a) { get_key(a); };

template <class T>
using key_of = std::remove_cvref_t<decltype(get_key(std::declval<const T&>()))>;

// What the heap stores: the element and its insertion counter, which plays
// no part in its priority.
template <class T>
struct bpair {
  T value;
  std::int64_t counter = 0;
  friend bool has_priority_over(const bpair& a, const bpair& b) { return has_priority_over(a.value, b.value); }
};

// What the set stores, ordered by key, then counter, then value.
template <class K, class T>
struct spair {
  K key;
  std::int64_t counter = 0;
  T value;
  friend bool operator==(const spair&, const spair&) = default;
  friend auto operator<=>(const spair&, const spair&) = default;
};

template <key_prioritized T>
struct checked_heap {
  using key_type = key_of<T>;
  using member_set = std::set<spair<key_type, T>>;
  binomial_heap::heap<bpair<T>> heap;
  std::shared_ptr<const member_set> members = empty_members();
  std::int64_t counter = 0;

  std::int64_t size() const { return heap.count; }
  bool empty() const { return heap.count == 0; }

  static const std::shared_ptr<const member_set>& empty_members() {
    static const std::shared_ptr<const member_set> none = std::make_shared<const member_set>();
    return none;
  }
};

template <key_prioritized T>
checked_heap<T> init() { return {}; }

template <key_prioritized T>
checked_heap<T> insert(T x, const checked_heap<T>& q) {
  auto s = std::make_shared<typename checked_heap<T>::member_set>(*q.members);
  s->insert({get_key(x), q.counter, x});
  checked_heap<T> r;
  r.heap = binomial_heap::insert(bpair<T>{std::move(x), q.counter}, q.heap);
  r.members = std::move(s);
  r.counter = q.counter - 1;
  return r;
}

template <key_prioritized T>
std::optional<std::pair<T, checked_heap<T>>> remove_least(const checked_heap<T>& q) {
  auto popped = binomial_heap::remove_least(q.heap);
  if (!popped) {
    if (q.members->empty()) return std::nullopt;
    abort::abort("Failed to pop BHeap, but set is non-empty");
  }
  if (q.members->empty()) abort::abort("bheap popped but set of elements is empty");
  auto s = std::make_shared<typename checked_heap<T>::member_set>(*q.members);
  const auto least = s->begin();
  if (!(get_key(popped->first.value) == least->key)) abort::abort("E6216");
  s->erase(least);
  checked_heap<T> r;
  r.heap = std::move(popped->second);
  r.members = std::move(s);
  r.counter = q.counter;
  return std::pair<T, checked_heap<T>>{std::move(popped->first.value), std::move(r)};
}

template <key_prioritized T>
std::pair<T, checked_heap<T>> insert_remove_least(T x, const checked_heap<T>& q) {
  auto s = std::make_shared<typename checked_heap<T>::member_set>(*q.members);
  s->insert({get_key(x), q.counter, x});
  if (s->empty()) abort::abort("bug: remove_least failed immediately after insertion");
  auto [y, h] = binomial_heap::insert_remove_least(bpair<T>{std::move(x), q.counter}, q.heap);
  const auto least = s->begin();
  if (!(get_key(y.value) == least->key)) abort::abort("E6720");
  s->erase(least);
  checked_heap<T> r;
  r.heap = std::move(h);
  r.members = std::move(s);
  r.counter = q.counter - 1;
  return {std::move(y.value), std::move(r)};
}

}  // namespace zelvar::checked_heap
