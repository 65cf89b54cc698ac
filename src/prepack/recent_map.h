#pragma once
// A persistent map from names to values whose list order is "most recently
// set first": counter scopes and the named strings set so far are such
// lists, and box preparation keeps one in every element's record.
//
// A changed map is a new value sharing all it did not change with the old
// one. It is a balanced search tree by name (a treap) whose entries carry
// the sequence number of the change that set them, so setting a name in a
// map of n costs O(log n), finding one O(log n), and keeping a map per
// element costs a pointer. Equality and order are those of the plain
// lists: pair by pair in list order, names by character, then values.
//
// Nodes and pairs come from the record pool: every element that sets a
// counter or a named string makes a path of nodes, and the general
// allocator spent more on them than the walk did.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prepack/record_pool.h"

namespace zelvar::prepack {

namespace recent_map_detail {
// The treap's heap order: a per-process seeded hash of the name, so that
// crafted names cannot unbalance the tree while the contents and list
// order stay the same on every run.
std::uint64_t priority(std::string_view name);
}  // namespace recent_map_detail

template <class V>
class recent_map {
 public:
  using pair = std::pair<std::string, V>;

  recent_map() = default;
  // Pairs in list order; a later duplicate of a name is ignored.
  static recent_map from_list(const std::vector<pair>& pairs) {
    recent_map m;
    // From the back, so the first pair of each name ends up set last.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) m = m.set_front(it->first, it->second);
    return m;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  const V* find(std::string_view name) const {
    const node* n = find_node(name);
    return n ? &n->item->second : nullptr;
  }

  // A value with its place in the list order: entries with a larger `seq`
  // stand nearer the front. Only comparable within one map.
  struct found {
    const V* value = nullptr;
    std::uint64_t seq = 0;
  };
  found find_with_seq(std::string_view name) const {
    const node* n = find_node(name);
    return n ? found{&n->item->second, n->seq} : found{};
  }

  // Whether the pair in front is this one, so that setting it again would
  // give an equal map.
  bool front_is(std::string_view name, const V& value) const {
    const found f = find_with_seq(name);
    return f.value && f.seq + 1 == next_seq_ && *f.value == value;
  }

  // Calls f(name, value, seq) for every entry of this map that `base` may
  // not hold as it is: all entries whose name `base` lacks or maps to
  // another value, and perhaps some it holds alike. Maps derived from one
  // another share every subtree a change did not touch, and a shared
  // subtree is skipped whole, so the cost follows the changes between the
  // two (times the depth), not the size of the maps.
  template <class F>
  void for_each_unshared(const recent_map& base, F&& f) const {
    unshared(root_.get(), base, f);
  }

  // The pair in front, any old pair of the name taken out.
  recent_map set_front(std::string name, V value) const {
    recent_map out;
    bool added = false;
    const std::uint64_t prio = recent_map_detail::priority(name);
    auto item = make_record<const pair>(std::move(name), std::move(value));
    out.root_ = upsert(root_, item, next_seq_, prio, added);
    out.size_ = size_ + (added ? 1 : 0);
    out.next_seq_ = next_seq_ + 1;
    return out;
  }

  // The pairs in list order (the pair set last first).
  std::vector<pair> to_list() const {
    std::vector<const node*> nodes;
    nodes.reserve(size_);
    std::vector<const node*> todo;
    if (root_) todo.push_back(root_.get());
    while (!todo.empty()) {
      const node* n = todo.back();
      todo.pop_back();
      nodes.push_back(n);
      if (n->left) todo.push_back(n->left.get());
      if (n->right) todo.push_back(n->right.get());
    }
    std::sort(nodes.begin(), nodes.end(), [](const node* a, const node* b) { return a->seq > b->seq; });
    std::vector<pair> out;
    out.reserve(nodes.size());
    for (const node* n : nodes) out.push_back(*n->item);
    return out;
  }

  friend bool operator==(const recent_map& a, const recent_map& b) {
    if (a.root_ == b.root_) return true;
    return a.size_ == b.size_ && a.to_list() == b.to_list();
  }
  friend auto operator<=>(const recent_map& a, const recent_map& b) {
    using order = decltype(std::declval<const std::vector<pair>&>() <=> std::declval<const std::vector<pair>&>());
    if (a.root_ == b.root_) return order::equivalent;
    return a.to_list() <=> b.to_list();
  }

 private:
  // A path copy shares the name and value: rebuilding the nodes on the way
  // to a change copies pointers only.
  struct node {
    std::shared_ptr<const pair> item;
    std::uint64_t seq = 0;   // larger: set later, nearer the front
    std::uint64_t prio = 0;  // heap order of the treap
    std::shared_ptr<const node> left, right;
  };
  using ptr = std::shared_ptr<const node>;

  const node* find_node(std::string_view name) const {
    for (const node* n = root_.get(); n;) {
      const int c = name.compare(n->item->first);
      if (c == 0) return n;
      n = c < 0 ? n->left.get() : n->right.get();
    }
    return nullptr;
  }

  template <class F>
  static void unshared(const node* n, const recent_map& base, F& f) {
    // Depth is the treap's, logarithmic in the map's size.
    for (; n; n = n->right.get()) {
      const node* same = base.find_node(n->item->first);
      if (same == n) return;
      if (!same || same->item != n->item) f(n->item->first, n->item->second, n->seq);
      unshared(n->left.get(), base, f);
    }
  }

  // The children are given: copying them from `fields` first would only
  // count them up and down again.
  static ptr make(const node& fields, ptr left, ptr right) {
    return make_record<const node>(node{fields.item, fields.seq, fields.prio, std::move(left), std::move(right)});
  }

  // Depth is that of the treap, logarithmic in the map's size.
  static ptr upsert(const ptr& t, const std::shared_ptr<const pair>& item, std::uint64_t seq, std::uint64_t prio,
                    bool& added) {
    const std::string& name = item->first;
    if (!t) {
      added = true;
      return make_record<const node>(node{item, seq, prio, nullptr, nullptr});
    }
    const int c = name.compare(t->item->first);
    if (c == 0) return make_record<const node>(node{item, seq, t->prio, t->left, t->right});
    if (c < 0) {
      ptr l = upsert(t->left, item, seq, prio, added);
      if (l->prio > t->prio) return make(*l, l->left, make(*t, l->right, t->right));
      return make(*t, std::move(l), t->right);
    }
    ptr r = upsert(t->right, item, seq, prio, added);
    if (r->prio > t->prio) return make(*r, make(*t, t->left, r->left), r->right);
    return make(*t, t->left, std::move(r));
  }

  ptr root_;
  std::size_t size_ = 0;
  std::uint64_t next_seq_ = 0;
};

}  // namespace zelvar::prepack
